// The emulated display's retrace on the monotonic clock: an even grid of deadlines, one a
// period, that every front-end which paces itself follows.
#pragma once

#include <cstdint>

namespace platform {

class RetraceClock {
  public:
    explicit RetraceClock(int rate_per_second)
        : period_nanoseconds_(1000000000 / rate_per_second) {}

    int64_t period_nanoseconds() const { return period_nanoseconds_; }

    // Called once a retrace, with the monotonic time now: the moment of the next retrace. The
    // first retrace is now; after a stall longer than a period the grid starts again from now
    // rather than rushing through the retraces that were missed.
    int64_t next_deadline(int64_t now_nanoseconds) {
        if (next_nanoseconds_ == 0 || now_nanoseconds - next_nanoseconds_ > period_nanoseconds_) {
            next_nanoseconds_ = now_nanoseconds;
        }
        const int64_t deadline = next_nanoseconds_;
        next_nanoseconds_ += period_nanoseconds_;
        return deadline;
    }

    // Called when the pace is lost on purpose (a hidden window, a stopped program): the next
    // retrace starts the grid afresh.
    void restart() { next_nanoseconds_ = 0; }

    // Called when a retrace has come by other means (the desktop's own): the grid goes on a
    // period after it.
    void continue_after(int64_t retrace_nanoseconds) {
        next_nanoseconds_ = retrace_nanoseconds + period_nanoseconds_;
    }

  private:
    int64_t period_nanoseconds_;
    int64_t next_nanoseconds_ = 0;
};

}  // namespace platform
