// The BIOS time-of-day count: ticks since local midnight at 1193180 / 65536 Hz (about 18.2065 a
// second), back to 0 at midnight, and the emulated display's retrace on the monotonic clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

inline constexpr double bios_ticks_per_second = 1193180.0 / 65536.0;
// The BIOS count runs from 0 to 0x1800AF and wraps to 0 at midnight.
inline constexpr int32_t bios_ticks_per_day = 0x1800B0;
inline constexpr int seconds_per_day = 86400;

// The count at a moment given in seconds since midnight (0 up to 86400, with fraction). The last
// few hundredths of a second of the day stay on the last count, as the BIOS does.
int32_t bios_ticks_at(double seconds_of_day);

// Seconds since local midnight now, from the real-time clock.
double local_seconds_of_day();

// Called by front-ends that run in real time: the count now, from the local time of day.
int32_t real_clock_ticks();

// Paces a real display at its retrace rate. Each wait sleeps to an absolute deadline, never
// spins, and never lets the deadlines pile up: after a stall the next retrace is the next one due.
class RetracePacer {
  public:
    explicit RetracePacer(int rate_per_second);
    // Sleeps until the next retrace. False when a signal asked the program to end meanwhile.
    bool wait();
    // The monotonic time of the last retrace that wait() reached, in nanoseconds.
    int64_t last_retrace() const { return last_; }
    int64_t period() const { return period_; }

  private:
    int64_t period_;
    int64_t next_ = 0;
    int64_t last_ = 0;
};

int64_t monotonic_nanoseconds();

}  // namespace platform
