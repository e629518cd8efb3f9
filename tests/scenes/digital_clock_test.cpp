/*
 * Checks a twelve-hour seven-segment clock scene by reading its line list back, rather than
 * comparing it with a stored picture. The fixture builds the fixed box and the points once; a test
 * then sets last_ticks and calls the animator, which adds the lit strokes and colon dots after the
 * box's edges. Decoding starts at fixed_edge_count and tells digits from colons by edge colour, so
 * it depends on both the scene's edge order and its colours. All state lives in the scene's shared
 * globals, so last_ticks must be set before the animator runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "scene_checks.h"

namespace {

using scene_checks::first_tick_of;
using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class DigitalClockTest : public SceneTest {
  protected:
    // The empty script makes a random draw during the build fail the test; it lasts only until
    // SetUp returns.
    void SetUp() override {
        SceneTest::SetUp();
        ScriptedRandom no_draws;
        build_digital_clock();
    }
};

// The seven segments of a digit cell, and the digits as a seven-segment display shows them.
enum Segment { top, upper_right, lower_right, bottom, lower_left, upper_left, middle };
// Gives a bit set in which the order of the segments does not matter: {upper_right, lower_right}
// is 1 << 1 | 1 << 2, or 6.
constexpr int pattern(std::initializer_list<Segment> segments) {
    int bits = 0;
    for (Segment segment : segments) {
        bits |= 1 << segment;
    }
    return bits;
}
// Indexed by the digit itself; shown_digits relies on the ten patterns being distinct.
const int digit_patterns[10] = {
    pattern({top, upper_right, lower_right, bottom, lower_left, upper_left}),
    pattern({upper_right, lower_right}),
    pattern({top, upper_right, middle, lower_left, bottom}),
    pattern({top, upper_right, middle, lower_right, bottom}),
    pattern({upper_left, middle, upper_right, lower_right}),
    pattern({top, upper_left, middle, lower_right, bottom}),
    pattern({top, upper_left, lower_left, bottom, lower_right, middle}),
    pattern({top, upper_right, lower_right}),
    pattern({top, upper_right, lower_right, bottom, lower_left, upper_left, middle}),
    pattern({top, upper_left, upper_right, middle, lower_right, bottom}),
};

// The positions compared are at least 0.3 apart, so the tolerance absorbs rounding without
// confusing two of them.
bool near(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}

// Reads the six digits back from the lines of colour 1 alone: each cell is 0.3 wide with its
// right edge at -0.9 + 0.36 d and spans y from -0.3 to 0.3. A blank cell reads as ' ', and a
// stroke that fits no segment, or lights one twice, as '?'.
std::string shown_digits() {
    int lit[6] = {};
    bool garbled[6] = {};
    for (int e = fixed_edge_count; e < edge_count; ++e) {
        if (edge_colour[e] != 1) {
            continue;
        }
        const double x1 = vertex_x[edge_from[e]], y1 = vertex_y[edge_from[e]];
        const double x2 = vertex_x[edge_to[e]], y2 = vertex_y[edge_to[e]];
        // Cell centres lie at -1.05 + 0.36 d. A stroke on a cell's edge is only 0.15 off centre,
        // 0.42 of a cell step, so it still rounds to its own cell: x = -1.2 gives -0.42, hence
        // cell 0.
        const int cell = static_cast<int>(std::lround(((x1 + x2) / 2 + 1.05) / 0.36));
        if (cell < 0 || cell > 5) {
            return "stroke outside the cells";
        }
        const double right = -0.9 + 0.36 * cell;
        auto add = [&](Segment segment) {
            // The test for a repeat must come before the bit is set, or every stroke would count
            // as one.
            garbled[cell] |= (lit[cell] & (1 << segment)) != 0;
            lit[cell] |= 1 << segment;
        };
        const double low = std::fmin(y1, y2), high = std::fmax(y1, y2);
        if (near(y1, y2) && near(std::fabs(x1 - x2), 0.3)) {
            // Any height other than 0.3 or 0 is entered as bottom here; the next line marks the
            // cell garbled unless it really is -0.3.
            add(near(y1, 0.3) ? top : near(y1, 0.0) ? middle : bottom);
            garbled[cell] |= !near(y1, 0.3) && !near(y1, 0.0) && !near(y1, -0.3);
        } else if (near(x1, x2) && (near(x1, right) || near(x1, right - 0.3))) {
            const bool right_side = near(x1, right);
            // One full-height stroke lights two segments, so a 1 takes a single edge and a 0 takes
            // four.
            if (near(high, 0.3) && near(low, -0.3)) {
                add(right_side ? upper_right : upper_left);
                add(right_side ? lower_right : lower_left);
            } else if (near(high, 0.3) && near(low, 0.0)) {
                add(right_side ? upper_right : upper_left);
            } else if (near(high, 0.0) && near(low, -0.3)) {
                add(right_side ? lower_right : lower_left);
            } else {
                garbled[cell] = true;
            }
        } else {
            garbled[cell] = true;
        }
    }
    std::string digits;
    for (int cell = 0; cell < 6; ++cell) {
        // Starts as '?' for a lit cell, so a set of segments matching no digit stays visible in
        // the result.
        char shown = lit[cell] == 0 ? ' ' : '?';
        for (int digit = 0; digit < 10; ++digit) {
            if (lit[cell] == digit_patterns[digit]) {
                shown = static_cast<char>('0' + digit);
            }
        }
        digits += garbled[cell] ? '?' : shown;
    }
    return digits;
}

// Counts one per dot, so both colons showing give 4.
int colon_edges() {
    int colons = 0;
    for (int e = fixed_edge_count; e < edge_count; ++e) {
        colons += edge_colour[e] == 2;
    }
    return colons;
}

TEST_F(DigitalClockTest, BuildsTheBoxAndEveryPointOnce) {
    EXPECT_EQ(vertex_count, 48);
    // No digit strokes exist until the first animated frame, so the total equals the fixed count.
    EXPECT_EQ(edge_count, 12);
    EXPECT_EQ(fixed_edge_count, 12);
    EXPECT_EQ(colour_count, 3);
    EXPECT_EQ(scene_animator, 1);
    EXPECT_TRUE(scene_checks::scene_is_sound());

    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(edge_from[e], 40 + link_from[e]);
        EXPECT_EQ(edge_to[e], 40 + link_to[e]);
        EXPECT_EQ(edge_colour[e], 3);
    }
    for (int corner = 0; corner < 8; ++corner) {
        EXPECT_EQ(vertex_x[40 + corner], cube_x[corner]);
        EXPECT_EQ(vertex_y[40 + corner], 0.5 * cube_y[corner]);
        EXPECT_EQ(vertex_z[40 + corner], 0.3 * cube_z[corner]);
    }
    // Colon points, written after the first cell's left points that share their vertices.
    const double colon_y[] = {-0.15, -0.05, 0.05, 0.15};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(vertex_x[k], -0.51, 1e-12);
        EXPECT_NEAR(vertex_x[4 + k], 0.21, 1e-12);
        EXPECT_NEAR(vertex_y[k], colon_y[k], 1e-12);
        EXPECT_NEAR(vertex_y[4 + k], colon_y[k], 1e-12);
    }
    // The first cell's right side: all a one needs.
    EXPECT_NEAR(vertex_x[8], -0.9, 1e-12);
    EXPECT_NEAR(vertex_y[8], 0.3, 1e-12);
    EXPECT_NEAR(vertex_x[9], -0.9, 1e-12);
    EXPECT_NEAR(vertex_y[9], -0.3, 1e-12);
    for (int v = 0; v < 40; ++v) {
        EXPECT_EQ(vertex_z[v], 0.0) << "vertex " << v;
    }
}

struct ClockCase {
    int32_t ticks;
    const char* digits;
    int edges;  // the box's 12 included
};

// Edge counts are box, digit strokes, then colon dots. For "120000" the strokes are 1 for the 1, 5
// for the 2 and 4 for each of four zeros, 22 in all.
const ClockCase clock_cases[] = {
    {0, "120000", 12 + 22 + 4},  // midnight shows 12
    {first_tick_of(0, 30, 5), "123005", 12 + 23 + 4},
    {first_tick_of(13, 5, 9), " 10509", 12 + 19 + 4},
    {first_tick_of(10, 0, 0), "100000", 12 + 21 + 4},
    {first_tick_of(1, 11, 11), " 11111", 12 + 5 + 4},    // the fewest strokes
    {first_tick_of(12, 28, 58), "122858", 12 + 26 + 4},  // the most
    {first_tick_of(21, 47, 36), " 94736", 12 + 19 + 4},
    {1573039, "115959", 12 + 22},  // late in its second: no colons
};

TEST_F(DigitalClockTest, ShowsTheTimeInTwelveHourForm) {
    for (const ClockCase& clock : clock_cases) {
        SCOPED_TRACE(::testing::Message() << "tick " << clock.ticks);
        // A busy frame first: each frame must start again from the box.
        last_ticks = first_tick_of(12, 28, 58);
        // This frame leaves 42 edges, so strokes not cleared by the next one would upset both the
        // digits and the count.
        animate_digital_clock();
        last_ticks = clock.ticks;
        animate_digital_clock();

        EXPECT_EQ(shown_digits(), clock.digits);
        EXPECT_EQ(edge_count, clock.edges);
        EXPECT_EQ(vertex_count, 48);
        EXPECT_TRUE(scene_checks::scene_is_sound());
    }
}

TEST_F(DigitalClockTest, ColonsShowInTheFirstHalfOfEverySecond) {
    struct Blink {
        int32_t ticks;  // 136 is 7.47 seconds, 137 is 7.52
        int colons;
    };
    // A tick is 65536 / 1193180 of a second, so ticks 9 and 10 fall at about 0.494 and 0.549
    // seconds, either side of the half.
    for (const Blink blink : {Blink{136, 4}, Blink{137, 0}, Blink{9, 4}, Blink{10, 0}}) {
        SCOPED_TRACE(::testing::Message() << "tick " << blink.ticks);
        last_ticks = blink.ticks;
        animate_digital_clock();
        // Stops the test on a mismatch, since the indexing below relies on exactly four colon
        // edges.
        ASSERT_EQ(colon_edges(), blink.colons);
        if (blink.colons != 0) {
            // The last four edges: the two dots of each colon.
            for (int dot = 0; dot < 4; ++dot) {
                // Colon edges come after the digit strokes, whose number varies with the time, so
                // they are found from the end.
                const int e = edge_count - 4 + dot;
                EXPECT_EQ(edge_from[e], 2 * dot);
                EXPECT_EQ(edge_to[e], 2 * dot + 1);
            }
        }
    }
}

}  // namespace
