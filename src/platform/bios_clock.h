// The BIOS time-of-day count: ticks since local midnight at 1193180 / 65536 Hz (about 18.2065 a
// second), back to 0 at midnight, and the clocks a run can keep it on: the real local time, or
// a virtual time that moves on by exactly one retrace period at every retrace.
#pragma once

#include <cstdint>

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

// The clock a run keeps: the BIOS count, and the time --seconds counts. Owned by the machine,
// which tells it of every retrace of the emulated display.
class Clock {
  public:
    virtual ~Clock() = default;
    // Called by read_clock_ticks: the BIOS count now.
    virtual int32_t ticks() = 0;
    // Called by the machine at every retrace of the emulated display.
    virtual void retrace() = 0;
    // Called by the machine after every retrace: seconds of this clock since the run started.
    virtual double seconds_since_start() const = 0;
};

// The real local time of day; --seconds counts on the monotonic clock.
class RealClock final : public Clock {
  public:
    RealClock();
    int32_t ticks() override;
    void retrace() override {}
    double seconds_since_start() const override;

  private:
    int64_t started_nanoseconds_;
};

// Starts at start_seconds since midnight and moves on by exactly 1 / rate_per_second at every
// retrace, wrapping at midnight: a run with the same start is the same run every time.
class VirtualClock final : public Clock {
  public:
    VirtualClock(double start_seconds, int rate_per_second);
    int32_t ticks() override;
    void retrace() override { ++retraces_; }
    double seconds_since_start() const override;

  private:
    double start_seconds_;
    int rate_per_second_;
    uint64_t retraces_ = 0;
};

}  // namespace platform
