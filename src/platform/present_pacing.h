// When a front-end that can wait for the display's own retrace presents its pictures (the
// window, at its renderer's vertical retrace; the browser, at its animation frames): at the
// emulated display's retrace, --fps times a second on the monotonic clock, or at the display's
// own retrace where that is measured to keep the same pace. All times are monotonic nanoseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/retrace_clock.h"

namespace platform {

class PresentPacing {
  public:
    explicit PresentPacing(int rate_per_second);

    int64_t period_nanoseconds() const { return period_nanoseconds_; }

    // Called when the front-end has just begun to wait for the display's retrace at every
    // present. Until the next verdict, presents are measured: the display's retrace is used
    // only where it comes once a period, as a 60 Hz retrace does for --fps=60 and a 120 Hz one
    // does when every other one is waited for.
    void try_display_retrace();
    bool using_display_retrace() const { return mode_ != Mode::timer; }

    // Called before every present: the moment to present at. On the timer, the emulated
    // display's next retrace (retrace_clock.h). With the display's retrace, a little before it is
    // due, so the present itself waits for it, but never so early that more than 1.05 x the
    // rate of pictures a second could be shown.
    int64_t deadline(int64_t now);

    enum class Verdict { unchanged, keep_display_retrace, stop_display_retrace };

    // Called after every present with the moment it returned; with the display's retrace the
    // intervals between them are judged. stop_display_retrace: they were not once a period,
    // or twice in a row a present held the program up for more than three periods (as where a
    // desktop stops showing a window without saying so), so the wait for the display's retrace
    // must be given up; the timer paces from now on.
    Verdict presented(int64_t when);

    // Called at a retrace where nothing new was drawn, so nothing was presented. With the
    // display's retrace, the present that did not happen counts as if it had, a period after
    // the last one (or now, if that has passed), so the next deadline is a period on rather
    // than at once; the interval to the next real present is not judged, as it is no retrace's.
    void not_presented(int64_t now);

    // Called when presents stop for a while (the window minimised, the page's tab hidden) and
    // again when they start: the gap is no interval of the display's, and the timer takes over
    // meanwhile.
    void suspend_display_retrace(bool suspended);

  private:
    enum class Mode { timer, trial, display };
    bool intervals_are_retraces() const;

    int64_t period_nanoseconds_;
    Mode mode_ = Mode::timer;
    bool suspended_ = false;
    RetraceClock timer_;
    int64_t last_present_ = 0;
    // Retraces have passed without a present since the last one.
    bool skipped_ = false;
    int long_waits_ = 0;
    std::vector<int64_t> intervals_;
};

}  // namespace platform
