#include <gtest/gtest.h>

#include <cmath>

#include "platform/bios_clock.h"
#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;

class TimeOfDayTest : public SceneTest {};

// The last count before the BIOS clock goes back to 0 at midnight.
constexpr int32_t last_tick_of_day = 1573039;

struct TimeCase {
    int32_t ticks;
    double hours, minutes, seconds;
    double tolerance;  // the precision the values are given to
};

const TimeCase time_cases[] = {
    {0, 0.0, 0.0, 0.0, 0.0},
    {18, 0.000275, 0.016478, 0.98866, 5e-6},  // still in second 0
    {19, 0.000290, 0.017394, 1.04358, 5e-6},  // the first tick in second 1
    {1092, 0.016661, 0.99964, 59.9786, 5e-5},
    {1093, 0.016676, 1.00056, 0.0336, 5e-5},
    {65544, 1.00001, 0.00061, 0.0365, 5e-5},
    {last_tick_of_day, 23.99998, 59.99905, 59.943, 5e-4},
};

TEST_F(TimeOfDayTest, SplitsTheTickCountIntoHoursMinutesAndSeconds) {
    for (const TimeCase& time : time_cases) {
        SCOPED_TRACE(::testing::Message() << "tick " << time.ticks);
        last_ticks = time.ticks;
        read_time_of_day();
        EXPECT_NEAR(clock_hours, time.hours, time.tolerance);
        EXPECT_NEAR(clock_minutes, time.minutes, time.tolerance);
        EXPECT_NEAR(clock_seconds, time.seconds, time.tolerance);
    }
}

// The count the platform reports at a moment of the day, which the clocks then read back: whole
// ticks at 1193180 / 65536 a second, the fraction dropped, and the last 2 milliseconds of the
// day, past the day's 1573040th tick, still on the last count.
TEST_F(TimeOfDayTest, TheBiosCountAtAMomentOfTheDay) {
    struct Case {
        double seconds_of_day;
        int32_t ticks;
    };
    for (const Case& c : {Case{0.0, 0}, Case{3.0, 54}, Case{3600.0, 65543}, Case{43200.0, 786520},
                          Case{86399.95, last_tick_of_day}, Case{86399.999, last_tick_of_day}}) {
        SCOPED_TRACE(::testing::Message() << c.seconds_of_day << " s");
        EXPECT_EQ(platform::bios_ticks_at(c.seconds_of_day), c.ticks);
        last_ticks = c.ticks;
        read_time_of_day();
        EXPECT_LE(clock_hours * 3600.0, c.seconds_of_day);
    }
}

// Over a whole day every value stays in its range and keeps its fraction: the hours, minutes
// and seconds all describe the same moment, 65536 / 1193180 seconds a tick.
TEST_F(TimeOfDayTest, EveryTickOfTheDayGivesOneConsistentTime) {
    for (int32_t tick = 0; tick <= last_tick_of_day; ++tick) {
        last_ticks = tick;
        read_time_of_day();
        ASSERT_GE(clock_hours, 0.0) << tick;
        ASSERT_LT(clock_hours, 24.0) << tick;
        ASSERT_GE(clock_minutes, 0.0) << tick;
        ASSERT_LT(clock_minutes, 60.0) << tick;
        ASSERT_GE(clock_seconds, 0.0) << tick;
        ASSERT_LT(clock_seconds, 60.0) << tick;
        const double second_of_day = tick * 65536.0 / 1193180.0;
        ASSERT_NEAR(clock_hours * 3600.0, second_of_day, 1e-6) << tick;
        ASSERT_NEAR(std::floor(clock_hours) * 3600.0 + clock_minutes * 60.0, second_of_day, 1e-6)
            << tick;
        ASSERT_NEAR(
            std::floor(clock_hours) * 3600.0 + std::floor(clock_minutes) * 60.0 + clock_seconds,
            second_of_day, 1e-6)
            << tick;
    }
}

}  // namespace
