#include "platform/present_pacing.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Presents measured before the display's retrace is trusted, and again each time it is checked.
constexpr size_t trial_intervals = 30;
constexpr size_t check_intervals = 120;

}  // namespace

PresentPacing::PresentPacing(int rate_per_second)
    : period_nanoseconds_(1000000000 / rate_per_second), timer_(rate_per_second) {}

void PresentPacing::try_display_retrace() {
    mode_ = Mode::trial;
    intervals_.clear();
    last_present_ = 0;
    long_waits_ = 0;
}

int64_t PresentPacing::deadline(int64_t now) {
    if (mode_ != Mode::timer && !suspended_) {
        if (last_present_ == 0) {
            return now;
        }
        // 1 / 1.05 of a period after the last one: the present then waits for the display.
        return last_present_ + period_nanoseconds_ * 20 / 21;
    }
    return timer_.next_deadline(now);
}

bool PresentPacing::intervals_are_retraces() const {
    double sum = 0;
    for (int64_t interval : intervals_) {
        sum += static_cast<double>(interval);
    }
    const double mean = sum / static_cast<double>(intervals_.size());
    double squares = 0;
    for (int64_t interval : intervals_) {
        squares += (interval - mean) * (interval - mean);
    }
    const double deviation = std::sqrt(squares / static_cast<double>(intervals_.size()));
    // A display that does not wait shows up as 1.05 x the rate, a retrace of another rate as
    // a mean far off; either way well outside 2 %.
    return std::fabs(mean - static_cast<double>(period_nanoseconds_)) <=
               0.02 * static_cast<double>(period_nanoseconds_) &&
           deviation <= 0.1 * static_cast<double>(period_nanoseconds_);
}

PresentPacing::Verdict PresentPacing::presented(int64_t when) {
    if (mode_ == Mode::timer || suspended_) {
        return Verdict::unchanged;
    }
    if (last_present_ != 0 && !skipped_) {
        intervals_.push_back(when - last_present_);
        long_waits_ = when - last_present_ > 3 * period_nanoseconds_ ? long_waits_ + 1 : 0;
    }
    last_present_ = when;
    skipped_ = false;
    // Once trusted, a retrace that keeps the program waiting is given up at once, not a
    // check later; a trial is judged only at its end, as a new window's first presents may
    // well be slow.
    const bool stalled = mode_ == Mode::display && long_waits_ >= 2;
    const size_t needed = mode_ == Mode::trial ? trial_intervals : check_intervals;
    if (intervals_.size() < needed && !stalled) {
        return Verdict::unchanged;
    }
    const bool retraces = !stalled && intervals_are_retraces();
    intervals_.clear();
    if (retraces) {
        const bool changed = mode_ == Mode::trial;
        mode_ = Mode::display;
        return changed ? Verdict::keep_display_retrace : Verdict::unchanged;
    }
    mode_ = Mode::timer;
    timer_.continue_after(when);
    return Verdict::stop_display_retrace;
}

void PresentPacing::not_presented(int64_t now) {
    if (mode_ == Mode::timer || suspended_) {
        return;
    }
    last_present_ = last_present_ != 0 ? std::max(last_present_ + period_nanoseconds_, now) : now;
    skipped_ = true;
}

void PresentPacing::suspend_display_retrace(bool suspended) {
    if (suspended == suspended_) {
        return;
    }
    suspended_ = suspended;
    if (mode_ == Mode::timer) {
        return;
    }
    // Whatever was measured before the gap is still valid; only the gap itself is not.
    last_present_ = 0;
    long_waits_ = 0;
    if (suspended) {
        timer_.restart();
    }
}

}  // namespace platform
