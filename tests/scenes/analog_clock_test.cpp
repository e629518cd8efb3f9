#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene_checks.h"

namespace {

using scene_checks::first_tick_of;
using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class AnalogClockTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        ScriptedRandom no_draws;
        build_analog_clock();
    }
};

// Clockwise from +y (the 12), in degrees from 0 to 360, as a clock face is read.
double clock_face_degrees(double x, double y) {
    const double degrees = std::atan2(x, y) * 180.0 / std::numbers::pi;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

double angle_apart(double a, double b) {
    const double apart = std::fabs(a - b);
    return std::fmin(apart, 360.0 - apart);
}

TEST_F(AnalogClockTest, BuildsDialBoxAndHandsOnce) {
    EXPECT_EQ(vertex_count, 45);
    EXPECT_EQ(edge_count, 42);
    EXPECT_EQ(colour_count, 5);
    EXPECT_EQ(scene_animator, 2);

    struct EdgeRun {
        int first, count, base, colour;
    };
    // Hands over link entries 0 to 7 on vertices 0 to 7; the box over entries 0 to 11.
    for (const EdgeRun run : {EdgeRun{0, 4, 0, 3}, EdgeRun{4, 4, 0, 2}, EdgeRun{30, 12, 37, 5}}) {
        for (int i = 0; i < run.count; ++i) {
            const int link = run.first == 30 ? i : run.first + i;
            EXPECT_EQ(edge_from[run.first + i], run.base + link_from[link]);
            EXPECT_EQ(edge_to[run.first + i], run.base + link_to[link]);
            EXPECT_EQ(edge_colour[run.first + i], run.colour);
        }
    }
    EXPECT_EQ(edge_from[8], 8);  // the second hand
    EXPECT_EQ(edge_to[8], 9);
    EXPECT_EQ(edge_from[9], 9);  // the axle to the centre of the dial plane
    EXPECT_EQ(edge_to[9], 10);
    EXPECT_EQ(edge_colour[8], 1);
    EXPECT_EQ(edge_colour[9], 1);

    // The hands' three layers along z, and the centre.
    const double layer_z[] = {0, 0, 0, 0, -0.03, -0.03, -0.03, -0.03, -0.06, -0.06, 0};
    for (int v = 0; v <= 10; ++v) {
        EXPECT_EQ(vertex_x[v], 0.0);
        EXPECT_EQ(vertex_y[v], 0.0);
        EXPECT_NEAR(vertex_z[v], layer_z[v], 1e-15) << "vertex " << v;
    }
    for (int corner = 0; corner < 8; ++corner) {
        EXPECT_NEAR(vertex_x[37 + corner], 1.2 * cube_x[corner], 1e-15);
        EXPECT_NEAR(vertex_y[37 + corner], 1.2 * cube_y[corner], 1e-15);
        EXPECT_NEAR(vertex_z[37 + corner], 0.3 * cube_z[corner], 1e-15);
    }
}

// Each numeral's strokes lie on the dial around its place, 1.1 from the centre, and run along
// the axes: 12 at the top with six strokes, 3 with four, 6 and 9 with five each.
TEST_F(AnalogClockTest, NumeralsStandAtTwelveThreeSixAndNine) {
    struct Numeral {
        double x, y;
        int strokes;
    };
    const Numeral numerals[] = {{0, 1.1, 6}, {1.1, 0, 4}, {0, -1.1, 5}, {-1.1, 0, 5}};
    int counted[4] = {};
    for (int e = 10; e < 30; ++e) {
        EXPECT_EQ(edge_colour[e], 4);
        const int ends[] = {edge_from[e], edge_to[e]};
        int numeral_of_edge = -1;
        for (int n = 0; n < 4; ++n) {
            bool both_near = true;
            for (int end : ends) {
                EXPECT_GE(end, 11);
                EXPECT_LE(end, 36);
                EXPECT_EQ(vertex_z[end], 0.0);
                both_near &= std::fabs(vertex_x[end] - numerals[n].x) <= 0.06 + 1e-12 &&
                             std::fabs(vertex_y[end] - numerals[n].y) <= 0.06 + 1e-12;
            }
            if (both_near) {
                numeral_of_edge = n;
            }
        }
        ASSERT_NE(numeral_of_edge, -1) << "edge " << e;
        // Every stroke runs across or up the dial, none slants.
        EXPECT_TRUE(vertex_x[ends[0]] == vertex_x[ends[1]] ||
                    vertex_y[ends[0]] == vertex_y[ends[1]])
            << "edge " << e;
        ++counted[numeral_of_edge];
    }
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(counted[n], numerals[n].strokes) << "numeral " << n;
    }
}

// The shape test above cannot see a point moved within its numeral: each point and stroke is
// checked against the drawing of the four numerals, point by point.
TEST_F(AnalogClockTest, NumeralPointsAndStrokesAreThoseOfTheDrawing) {
    struct Point {
        double x, y;
    };
    const Point points[26] = {// 12: the one, then the two from its top left corner
                              {-0.06, 1.16},
                              {-0.06, 1.04},
                              {-0.02, 1.16},
                              {0.06, 1.16},
                              {0.06, 1.1},
                              {-0.02, 1.1},
                              {-0.02, 1.04},
                              {0.06, 1.04},
                              // 3: three bars from the left, joined on the right
                              {1.06, 0.06},
                              {1.14, 0.06},
                              {1.06, 0},
                              {1.14, 0},
                              {1.06, -0.06},
                              {1.14, -0.06},
                              // 6: from its top right corner round to the middle bar
                              {0.04, -1.04},
                              {-0.04, -1.04},
                              {-0.04, -1.16},
                              {0.04, -1.16},
                              {0.04, -1.1},
                              {-0.04, -1.1},
                              // 9: from its bottom left corner up and round to the middle bar
                              {-1.14, -0.06},
                              {-1.06, -0.06},
                              {-1.06, 0.06},
                              {-1.14, 0.06},
                              {-1.14, 0},
                              {-1.06, 0}};
    const int strokes[20][2] = {{0, 1},   {2, 3},   {3, 4},   {4, 5},   {5, 6},
                                {6, 7},   {8, 9},   {10, 11}, {12, 13}, {9, 13},
                                {14, 15}, {15, 16}, {16, 17}, {17, 18}, {18, 19},
                                {20, 21}, {21, 22}, {22, 23}, {23, 24}, {24, 25}};
    for (int k = 0; k < 26; ++k) {
        EXPECT_NEAR(vertex_x[11 + k], points[k].x, 1e-15) << "dial point " << k;
        EXPECT_NEAR(vertex_y[11 + k], points[k].y, 1e-15) << "dial point " << k;
        EXPECT_EQ(vertex_z[11 + k], 0.0) << "dial point " << k;
    }
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(edge_from[10 + k], 11 + strokes[k][0]) << "stroke " << k;
        EXPECT_EQ(edge_to[10 + k], 11 + strokes[k][1]) << "stroke " << k;
    }
}

TEST_F(AnalogClockTest, AtMidnightEveryHandPointsToTwelve) {
    last_ticks = 0;
    animate_analog_clock();

    const double expected[9][2] = {{0.0599, 0.5970}, {-0.0599, 0.5970}, {-0.06, 0},
                                   {0.06, 0},        {0.0480, 0.7986},  {-0.0480, 0.7986},
                                   {-0.05, 0},       {0.05, 0},         {0, 1}};
    for (int v = 0; v < 9; ++v) {
        EXPECT_NEAR(vertex_x[v], expected[v][0], 5e-5) << "vertex " << v;
        EXPECT_NEAR(vertex_y[v], expected[v][1], 5e-5) << "vertex " << v;
    }
    EXPECT_TRUE(scene_checks::scene_is_sound());
}

struct HandCase {
    int hours, minutes, seconds;
};

const HandCase hand_cases[] = {
    {3, 0, 15}, {6, 30, 45}, {9, 45, 0}, {11, 59, 59}, {13, 0, 0}, {23, 20, 40},
};

// The hands turn clockwise and smoothly: the hour hand once in twelve hours, by the fractional
// hours; the minute hand once an hour; the second hand once a minute. Each outline keeps its
// shape: tip corners either side of the direction, base corners across it through the centre.
TEST_F(AnalogClockTest, HandsPointWhereAClockFaceShowsTheTime) {
    for (const HandCase& time : hand_cases) {
        SCOPED_TRACE(::testing::Message()
                     << time.hours << ":" << time.minutes << ":" << time.seconds);
        last_ticks = first_tick_of(time.hours, time.minutes, time.seconds);
        animate_analog_clock();

        const double second_of_day = last_ticks * 65536.0 / 1193180.0;
        const double hour_degrees = std::fmod(second_of_day / 3600.0, 12.0) * 30.0;
        const double minute_degrees = std::fmod(second_of_day / 60.0, 60.0) * 6.0;
        const double second_degrees = std::fmod(second_of_day, 60.0) * 6.0;

        struct Hand {
            int first;
            double length, half_spread, base;
            double degrees;
        };
        const Hand hands[] = {{0, 0.6, 0.1, 0.06, hour_degrees},
                              {4, 0.8, 0.06, 0.05, minute_degrees}};
        for (const Hand& hand : hands) {
            const int v = hand.first;
            const double tip_x = (vertex_x[v] + vertex_x[v + 1]) / 2;
            const double tip_y = (vertex_y[v] + vertex_y[v + 1]) / 2;
            EXPECT_LT(angle_apart(clock_face_degrees(tip_x, tip_y), hand.degrees), 1e-9);
            EXPECT_NEAR(std::hypot(vertex_x[v], vertex_y[v]), hand.length, 1e-12);
            EXPECT_NEAR(std::hypot(vertex_x[v + 1], vertex_y[v + 1]), hand.length, 1e-12);
            EXPECT_NEAR(angle_apart(clock_face_degrees(vertex_x[v], vertex_y[v]),
                                    clock_face_degrees(vertex_x[v + 1], vertex_y[v + 1])),
                        2 * hand.half_spread * 180.0 / std::numbers::pi, 1e-9);
            EXPECT_NEAR(std::hypot(vertex_x[v + 2], vertex_y[v + 2]), hand.base, 1e-12);
            EXPECT_NEAR(vertex_x[v + 2], -vertex_x[v + 3], 1e-12);
            EXPECT_NEAR(vertex_y[v + 2], -vertex_y[v + 3], 1e-12);
            EXPECT_NEAR(vertex_x[v + 2] * tip_x + vertex_y[v + 2] * tip_y, 0.0, 1e-12);
        }
        EXPECT_NEAR(std::hypot(vertex_x[8], vertex_y[8]), 1.0, 1e-12);
        EXPECT_LT(angle_apart(clock_face_degrees(vertex_x[8], vertex_y[8]), second_degrees), 1e-9);
        // Only x and y move: the layers stay.
        EXPECT_EQ(vertex_z[0], 0.0);
        EXPECT_NEAR(vertex_z[4], -0.03, 1e-15);
        EXPECT_NEAR(vertex_z[8], -0.06, 1e-15);
        EXPECT_TRUE(scene_checks::scene_is_sound());
    }
}

TEST_F(AnalogClockTest, ThirteenHundredLooksLikeOneOClock) {
    last_ticks = first_tick_of(1, 0, 0);
    animate_analog_clock();
    double one_oclock[9][2];
    for (int v = 0; v < 9; ++v) {
        one_oclock[v][0] = vertex_x[v];
        one_oclock[v][1] = vertex_y[v];
    }
    last_ticks = first_tick_of(13, 0, 0);
    animate_analog_clock();
    for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR(vertex_x[v], one_oclock[v][0], 1e-4) << "vertex " << v;
        EXPECT_NEAR(vertex_y[v], one_oclock[v][1], 1e-4) << "vertex " << v;
    }
}

}  // namespace
