// The window's frame-rate figure: pictures a second, measured once a second or so.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/frontends/window/frame_rate.h"

namespace {

using platform::window::FrameRateMeter;

constexpr int64_t second = 1'000'000'000;

TEST(FrameRateMeter, GivesThePicturesOfTheLastSecondOnceASecondHasPassed) {
    struct Case {
        int64_t interval;  // between pictures
        int expected;
    };
    // 60 and 30 a second, and pictures that come at an uneven 41.5 a second.
    for (const Case& sample :
         {Case{second / 60, 60}, Case{second / 30, 30}, Case{second * 2 / 83, 42}}) {
        SCOPED_TRACE(sample.expected);
        FrameRateMeter meter;
        int64_t now = 5 * second;
        meter.picture_drawn(now);
        EXPECT_EQ(meter.per_second(), -1);
        // Nothing to show before a whole second has been measured.
        while (now + sample.interval < 6 * second) {
            now += sample.interval;
            meter.picture_drawn(now);
            ASSERT_EQ(meter.per_second(), -1);
        }
        EXPECT_FALSE(meter.due(now));
        for (int picture = 0; picture < 3 * 60; ++picture) {
            now += sample.interval;
            meter.picture_drawn(now);
        }
        EXPECT_NEAR(meter.per_second(), sample.expected, 1);
    }
}

TEST(FrameRateMeter, ALongPauseShowsAsFewPicturesAndAsksToBeShownAgain) {
    FrameRateMeter meter;
    // 50 a second for two seconds, so the last picture ends a stretch of exactly a second.
    int64_t now = second;
    for (int picture = 0; picture <= 100; ++picture) {
        now = second + picture * (second / 50);
        meter.picture_drawn(now);
    }
    ASSERT_EQ(meter.per_second(), 50);
    // A key wait draws nothing new: a second on, the figure is due again, and it is then
    // the truth about that second.
    EXPECT_FALSE(meter.due(now + second / 2));
    now += second;
    EXPECT_TRUE(meter.due(now));
    meter.picture_drawn(now);
    EXPECT_EQ(meter.per_second(), 1);
    now += 3 * second;
    meter.picture_drawn(now);
    EXPECT_EQ(meter.per_second(), 0);
}

}  // namespace
