// Test support: a virtual X server of a given size, on a display number it picks itself
// (-displayfd), so tests running side by side never meet. Stopped when the test ends, whatever
// happened.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"

namespace test_support {

class Xvfb {
  public:
    // Waits until the server is ready for clients; display() is empty if it never was.
    Xvfb(int width, int height);
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Ends the server (SIGTERM) and waits for it: its clients lose their connection.
    void stop();

  private:
    std::unique_ptr<Process> server_;
    std::string display_;
};

}  // namespace test_support
