// The terminal's picture rate: which retraces' pictures go out, on the monotonic clock, for
// retraces that come a little early or late as a real sleep wakes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/frontends/terminal/picture_pace.h"

namespace {

using platform::terminal::PicturePace;

constexpr int64_t nanoseconds_a_second = 1000000000;

// The retraces of some seconds at a rate, each late by up to jitter (alternately more and
// less), and which of them the pace let out.
std::vector<int> pictures_sent(int terminal_rate, int retrace_rate, int64_t jitter_nanoseconds,
                               int seconds) {
    PicturePace pace(terminal_rate, retrace_rate);
    std::vector<int> sent;
    const int retraces = retrace_rate * seconds;
    for (int retrace = 0; retrace < retraces; ++retrace) {
        const int64_t now = retrace * nanoseconds_a_second / retrace_rate +
                            (retrace % 3 == 1   ? jitter_nanoseconds
                             : retrace % 3 == 2 ? 0
                                                : jitter_nanoseconds / 3);
        if (pace.due(now)) {
            pace.sent(now);
            sent.push_back(retrace);
        }
    }
    return sent;
}

TEST(TerminalPace, SendsTheRateAskedForAndNeverMoreThanTheRetraces) {
    struct Case {
        int terminal_rate, retrace_rate;
        int64_t jitter_nanoseconds;
        size_t pictures_in_ten_seconds;
    };
    for (const Case& c :
         {Case{30, 60, 0, 300}, Case{30, 60, 3000000, 300}, Case{25, 60, 2000000, 250},
          Case{60, 60, 4000000, 600}, Case{240, 60, 4000000, 600}, Case{1, 60, 1000000, 10},
          Case{30, 75, 1000000, 300}, Case{30, 10, 0, 100}}) {
        SCOPED_TRACE(testing::Message() << c.terminal_rate << " over " << c.retrace_rate);
        const std::vector<int> sent =
            pictures_sent(c.terminal_rate, c.retrace_rate, c.jitter_nanoseconds, 10);
        EXPECT_EQ(sent.size(), c.pictures_in_ten_seconds);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), 0);  // the first picture goes out at once
    }
}

TEST(TerminalPace, HalfTheRetracesGoOutEvenlyAtThirtyOverSixty) {
    const std::vector<int> sent = pictures_sent(30, 60, 3000000, 2);
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i] - sent[i - 1], 2) << "after retrace " << sent[i - 1];
    }
}

TEST(TerminalPace, AfterAStallThePicturesStartAfreshRatherThanRush) {
    PicturePace pace(30, 60);
    pace.sent(0);
    // Nothing went out for two seconds (a stop, a terminal that took nothing).
    const int64_t later = 2 * nanoseconds_a_second;
    ASSERT_TRUE(pace.due(later));
    pace.sent(later);
    EXPECT_FALSE(pace.due(later + nanoseconds_a_second / 60));
    EXPECT_GE(pace.next_due_nanoseconds(), later + nanoseconds_a_second / 60);
    EXPECT_TRUE(pace.due(later + nanoseconds_a_second / 30));
}

}  // namespace
