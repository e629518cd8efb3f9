/*
 * Turns a time of day into a BIOS tick count, which RealClock takes from the system's local time
 * and VirtualClock from a start time plus the retraces counted so far.
 */
#include "platform/bios_clock.h"

#include <time.h>

#include <cmath>

#include "platform/host.h"

namespace platform {

int32_t bios_ticks_at(double seconds_of_day) {
    double ticks = std::floor(seconds_of_day * bios_ticks_per_second);
    if (ticks < 0) {
        return 0;
    }
    // A whole day is 86400 x 18.20648, about 1573040.04 ticks, so the last two milliseconds or so
    // floor to 1573040, one past the highest count.
    if (ticks >= bios_ticks_per_day) {
        return bios_ticks_per_day - 1;
    }
    return static_cast<int32_t>(ticks);
}

double local_seconds_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    time_t whole = now.tv_sec;
    localtime_r(&whole, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

RealClock::RealClock() : started_nanoseconds_(host::monotonic_nanoseconds()) {}

int32_t RealClock::ticks() {
    return bios_ticks_at(local_seconds_of_day());
}

double RealClock::seconds_since_start() const {
    return (host::monotonic_nanoseconds() - started_nanoseconds_) / 1e9;
}

VirtualClock::VirtualClock(double start_seconds, int rate_per_second)
    : start_seconds_(start_seconds), rate_per_second_(rate_per_second) {}

int32_t VirtualClock::ticks() {
    // Worked out afresh from the retrace total, so no rounding error builds up. A start of 86399
    // with 60 retraces at 60 a second wraps to count 0.
    const double seconds = std::fmod(
        start_seconds_ + static_cast<double>(retraces_) / rate_per_second_, seconds_per_day);
    return bios_ticks_at(seconds);
}

double VirtualClock::seconds_since_start() const {
    return static_cast<double>(retraces_) / rate_per_second_;
}

}  // namespace platform
