#include "platform/bios_clock.h"

#include <cerrno>
#include <cmath>

#include "platform/frontend.h"

namespace platform {

int32_t bios_ticks_at(double seconds_of_day) {
    double ticks = std::floor(seconds_of_day * bios_ticks_per_second);
    if (ticks < 0) {
        return 0;
    }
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

int32_t real_clock_ticks() {
    return bios_ticks_at(local_seconds_of_day());
}

int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

RetracePacer::RetracePacer(int rate_per_second) : period_(1000000000 / rate_per_second) {}

bool RetracePacer::wait() {
    int64_t now = monotonic_nanoseconds();
    if (next_ == 0 || now - next_ > period_) {
        // First frame, or a stall longer than a retrace: start counting from now rather than
        // rushing through the retraces that were missed.
        next_ = now + period_;
    }
    timespec deadline{static_cast<time_t>(next_ / 1000000000),
                      static_cast<long>(next_ % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (pending_signal() != 0) {
            return false;
        }
    }
    last_ = next_;
    next_ += period_;
    return pending_signal() == 0;
}

}  // namespace platform
