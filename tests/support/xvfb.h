// Test support: a virtual X server of a given size, on a display number it picks itself
// (-displayfd), so tests running side by side never meet. Stopped when the test ends, whatever
// happened. Open to every user on request (-ac), for clients run as another user than the test.
//
// A server picking its own number takes the lowest free one, so the number of a server that has
// ended is soon another test's. A test that reaches for a display after ending its server, to
// see it gone, asks for a number of its own, far above those, that stays unanswered.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"

namespace test_support {

class Xvfb {
  public:
    // Waits until the server is ready for clients; display() is empty if it never was. With
    // every_user, its access control is off, so that a client of any user may connect. With
    // stays_gone, the number is one no other server takes once this one has ended.
    Xvfb(int width, int height, bool every_user = false, bool stays_gone = false);
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Ends the server (SIGTERM) and waits for it: its clients lose their connection.
    void stop();

  private:
    // Starts the server on this display number, or one of its own with -1; whether it is ready.
    bool launch(int width, int height, bool every_user, int number);

    std::unique_ptr<Process> server_;
    std::string display_;
};

}  // namespace test_support
