// The terminal's own picture rate (--terminal-fps), below the retrace's (--fps): a terminal over
// a network pays for every picture, and 30 a second look as smooth there as 60, for half the
// bytes. The retrace, and so every motion, keeps its own rate; only which retraces' pictures
// go out changes. A picture that is not due is skipped, and the next one that goes out shows
// what it changed as well.
//
// Called by the terminal front-end at each picture it is shown.
#pragma once

#include <cstdint>

#include "platform/retrace_clock.h"

namespace platform::terminal {

class PicturePace {
  public:
    PicturePace(int pictures_a_second, int retraces_a_second)
        : clock_(pictures_a_second),
          // A retrace comes a little late or early; half a retrace's period either way keeps a
          // picture that is due at this retrace from being put off to the next one.
          slack_nanoseconds_(RetraceClock(retraces_a_second).period_nanoseconds() / 2) {}

    // True when a picture shown at now (monotonic nanoseconds) may go out: the first one, and
    // then one a period of the terminal's rate, on an even grid.
    bool due(int64_t now_nanoseconds) const {
        return !started_ || now_nanoseconds + slack_nanoseconds_ >= next_nanoseconds_;
    }

    // The monotonic time from which the next picture is due, for a front-end that waits with a
    // picture held back.
    int64_t next_due_nanoseconds() const {
        return started_ ? next_nanoseconds_ - slack_nanoseconds_ : 0;
    }

    // Called when a picture has gone out at now.
    void sent(int64_t now_nanoseconds) {
        next_nanoseconds_ = clock_.next_deadline(now_nanoseconds) + clock_.period_nanoseconds();
        started_ = true;
    }

  private:
    // The grid of the terminal's pictures: the same even grid, and the same start afresh after
    // a stall, as the retrace's.
    RetraceClock clock_;
    int64_t slack_nanoseconds_;
    bool started_ = false;
    int64_t next_nanoseconds_ = 0;
};

}  // namespace platform::terminal
