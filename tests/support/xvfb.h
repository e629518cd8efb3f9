// Test support: a virtual X server of a given size, on a display number it picks itself
// (-displayfd), so tests running side by side never meet. Stopped when the test ends, whatever
// happened. Open to every user on request (-ac), for clients run as another user than the test.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"

namespace test_support {

class Xvfb {
  public:
    // Waits until the server is ready for clients; display() is empty if it never was. With
    // every_user, its access control is off, so that a client of any user may connect.
    Xvfb(int width, int height, bool every_user = false);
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
