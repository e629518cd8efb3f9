// When the window and the browser present: the timer's even grid, and the display's own retrace
// trusted only while it is measured to come once a period. Times are made up, in nanoseconds.
#include "platform/present_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::PresentPacing;
using Verdict = PresentPacing::Verdict;

constexpr int64_t period = 1000000000 / 60;
constexpr int64_t start = 5'000'000'000;

TEST(PresentPacing, TheTimerKeepsAnEvenGridAndStartsAgainAfterAStall) {
    PresentPacing pacing(60);
    ASSERT_EQ(pacing.period_nanoseconds(), period);
    EXPECT_FALSE(pacing.using_display_retrace());
    EXPECT_EQ(pacing.deadline(start), start);
    // Asked early or a little late, the next retrace is still on the grid.
    EXPECT_EQ(pacing.deadline(start + 1000), start + period);
    EXPECT_EQ(pacing.deadline(start + period + period / 2), start + 2 * period);
    EXPECT_EQ(pacing.deadline(start + 3 * period - 1), start + 3 * period);
    // More than a period behind: the missed retraces are dropped, not rushed through.
    const int64_t late = start + 10 * period;
    EXPECT_EQ(pacing.deadline(late), late);
    EXPECT_EQ(pacing.deadline(late), late + period);
    // The timer ignores how presents went.
    EXPECT_EQ(pacing.presented(late + 5), Verdict::unchanged);
}

// Presents returning every interval from first on, as a display's retrace would make them.
int64_t present_for(PresentPacing& pacing, int64_t first, int64_t interval, int count,
                    Verdict& last) {
    int64_t when = first;
    for (int i = 0; i < count; ++i) {
        const int64_t deadline = pacing.deadline(when);
        EXPECT_LE(deadline, when + interval) << "present " << i;
        last = pacing.presented(when);
        if (last != Verdict::unchanged) {
            return when;
        }
        when += interval;
    }
    return when - interval;
}

TEST(PresentPacing, ARetraceOnceAPeriodIsKeptAndCapsTheRate) {
    PresentPacing pacing(60);
    pacing.try_display_retrace();
    ASSERT_TRUE(pacing.using_display_retrace());
    EXPECT_EQ(pacing.deadline(start), start);
    Verdict verdict = Verdict::unchanged;
    // A 59.94 Hz display for --fps=60 is close enough.
    const int64_t last = present_for(pacing, start, 16'683'350, 100, verdict);
    EXPECT_EQ(verdict, Verdict::keep_display_retrace);
    EXPECT_EQ(last, start + 30 * 16'683'350) << "judged after 30 intervals";
    EXPECT_TRUE(pacing.using_display_retrace());
    // Never woken sooner than 1 / 1.05 of a period after the last present.
    EXPECT_EQ(pacing.deadline(last + 1000), last + period * 20 / 21);
}

TEST(PresentPacing, ARetraceThatDoesNotKeepThePeriodGivesWayToTheTimer) {
    struct Case {
        const char* display;
        int64_t interval;
    };
    const Case cases[] = {
        {"presents that do not wait (the cap's pace, 63 a second)", period * 20 / 21},
        {"a 144 Hz display (every third retrace)", 20'833'333},
        {"a 50 Hz display", 20'000'000},
    };
    for (const Case& sample : cases) {
        PresentPacing pacing(60);
        pacing.try_display_retrace();
        Verdict verdict = Verdict::unchanged;
        const int64_t last = present_for(pacing, start, sample.interval, 100, verdict);
        EXPECT_EQ(verdict, Verdict::stop_display_retrace) << sample.display;
        EXPECT_FALSE(pacing.using_display_retrace()) << sample.display;
        EXPECT_EQ(pacing.deadline(last), last + period) << sample.display;
    }
}

TEST(PresentPacing, ARetraceThatStopsKeepingThePeriodLaterGivesWayToo) {
    PresentPacing pacing(60);
    pacing.try_display_retrace();
    Verdict verdict = Verdict::unchanged;
    int64_t last = present_for(pacing, start, period, 100, verdict);
    ASSERT_EQ(verdict, Verdict::keep_display_retrace);
    // The desktop stops waiting for its retrace (a compositor change, say): presents come as
    // soon as the cap allows.
    last = present_for(pacing, last + period, period * 20 / 21, 500, verdict);
    EXPECT_EQ(verdict, Verdict::stop_display_retrace);
    EXPECT_FALSE(pacing.using_display_retrace());
}

TEST(PresentPacing, ATrustedRetraceThatHoldsTheProgramUpIsGivenUpAtOnce) {
    PresentPacing pacing(60);
    pacing.try_display_retrace();
    Verdict verdict = Verdict::unchanged;
    int64_t last = present_for(pacing, start, period, 40, verdict);
    ASSERT_EQ(verdict, Verdict::keep_display_retrace);
    // One long present is a hiccup; the next normal one clears it.
    EXPECT_EQ(pacing.presented(last + 5 * period), Verdict::unchanged);
    EXPECT_EQ(pacing.presented(last + 6 * period), Verdict::unchanged);
    // Two in a row: the desktop no longer shows the window, and presents wait for nothing.
    last += 6 * period;
    EXPECT_EQ(pacing.presented(last + 12 * period), Verdict::unchanged);
    EXPECT_EQ(pacing.presented(last + 24 * period), Verdict::stop_display_retrace);
    EXPECT_FALSE(pacing.using_display_retrace());
}

TEST(PresentPacing, ATrialIsJudgedOnlyAtItsEnd) {
    PresentPacing pacing(60);
    pacing.try_display_retrace();
    // A new window's first presents may be slow while the desktop maps it.
    EXPECT_EQ(pacing.presented(start), Verdict::unchanged);
    EXPECT_EQ(pacing.presented(start + 10 * period), Verdict::unchanged);
    EXPECT_EQ(pacing.presented(start + 20 * period), Verdict::unchanged);
    EXPECT_TRUE(pacing.using_display_retrace());
}

TEST(PresentPacing, RetracesWithNothingToPresentKeepThePaceAndAreNoInterval) {
    PresentPacing pacing(60);
    pacing.try_display_retrace();
    Verdict verdict = Verdict::unchanged;
    int64_t last = present_for(pacing, start, period, 20, verdict);
    // The picture stops changing: each retrace still waits its period, none is rushed.
    for (int retrace = 1; retrace <= 50; ++retrace) {
        const int64_t deadline = pacing.deadline(last + (retrace - 1) * period + 1000);
        EXPECT_EQ(deadline, last + (retrace - 1) * period + period * 20 / 21) << retrace;
        pacing.not_presented(deadline);
    }
    // A frame far too late: the next deadline is a period from then, not at once.
    const int64_t late = last + 60 * period;
    pacing.not_presented(late);
    EXPECT_EQ(pacing.deadline(late), late + period * 20 / 21);
    // Presents come again: the long gap neither counts as an interval nor as a stall, so it
    // takes eleven more intervals (twelve presents) to finish the thirty of the trial.
    last = present_for(pacing, late + period, period, 11, verdict);
    EXPECT_EQ(verdict, Verdict::unchanged);
    last = present_for(pacing, last + period, period, 1, verdict);
    EXPECT_EQ(verdict, Verdict::keep_display_retrace);
}

TEST(PresentPacing, AHiddenWindowIsPacedByTheTimerAndItsGapIsNoInterval) {
    PresentPacing pacing(60);
    pacing.try_display_retrace();
    Verdict verdict = Verdict::unchanged;
    int64_t last = present_for(pacing, start, period, 20, verdict);
    pacing.suspend_display_retrace(true);
    // Hidden: no presents, so the timer's grid keeps the pace.
    const int64_t hidden = last + period;
    EXPECT_EQ(pacing.deadline(hidden), hidden);
    EXPECT_EQ(pacing.deadline(hidden), hidden + period);
    EXPECT_EQ(pacing.presented(hidden + 7 * period), Verdict::unchanged);
    pacing.suspend_display_retrace(false);
    // Shown again two seconds later: that gap counts for nothing, so it takes eleven more
    // intervals (twelve presents) to finish the thirty of the trial.
    const int64_t back = hidden + 120 * period;
    EXPECT_EQ(pacing.deadline(back), back);
    last = present_for(pacing, back, period, 11, verdict);
    EXPECT_EQ(verdict, Verdict::unchanged);
    last = present_for(pacing, last + period, period, 1, verdict);
    EXPECT_EQ(verdict, Verdict::keep_display_retrace);
}

}  // namespace
