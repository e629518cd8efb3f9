/*
 * Fills the global scene arrays by hand, runs frame_step and compares the resulting globals,
 * screen pixels and call trace with worked values. Flag 0 projects the vertices, then erases and
 * draws lines; flag 1 goes on to poll the keyboard, advance the scene clock and run the palette
 * effect, in that order. The lines of one frame become the old lines of the next, so the tests
 * that examine a second frame's trace clear it in between.
 */
#include "render/frame_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/scene_model.h"
#include "platform/testing.h"
#include "support/program_state.h"

namespace {

using test_support::Machine;

// The text has to match the trace letter for letter. Moving takes the line's first end and drawing
// its second, so the pair also fixes the direction in which a line is drawn.
std::string move_line(const LineRecord& line) {
    return "move_pen_to " + std::to_string(line.x1) + " " + std::to_string(line.y1);
}
std::string draw_line(const LineRecord& line) {
    return "draw_line_to " + std::to_string(line.x2) + " " + std::to_string(line.y2);
}

class FrameStep : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::reset_program_state();
        select_video_mode(18);
        // With these values a point at x, z lands at x * 2399 / (20 + z) + 320.5, truncated; y is
        // subtracted from its centre instead, since screen rows grow downward.
        x_scale = 2399;
        y_scale = 2399;
        x_centre = 320.0;
        y_centre = 240.0;
        perspective = 1.0;
        // Dropped last, so that nothing the setup itself caused can appear in a test's expected
        // trace.
        machine.trace.clear();
    }

    // Appends to three parallel arrays without a bounds check. The vertex's index is the count
    // before the call, and add_edge refers to vertices by that index.
    void add_vertex(double x, double y, double z) {
        vertex_x[vertex_count] = x;
        vertex_y[vertex_count] = y;
        vertex_z[vertex_count] = z;
        ++vertex_count;
    }
    void add_edge(int from, int to, int colour) {
        edge_from[edge_count] = static_cast<int16_t>(from);
        edge_to[edge_count] = static_cast<int16_t>(to);
        edge_colour[edge_count] = static_cast<int16_t>(colour);
        ++edge_count;
    }
    // The drawing operations of the trace, without the clock and keyboard.
    std::vector<std::string> drawing() const {
        // rfind with position 0 can match only at the start of the string, so each test here is a
        // prefix test.
        std::vector<std::string> lines;
        for (const std::string& line : machine.trace) {
            if (line.rfind("set_draw_colour", 0) == 0 || line.rfind("move_pen_to", 0) == 0 ||
                line.rfind("draw_line_to", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    Machine machine;
};

TEST_F(FrameStep, ProjectsInPerspectiveAndTruncatesTowardZero) {
    add_vertex(0.5, 0.25, 1.0);
    add_vertex(-1.0, -1.0, -1.0);
    // X x scale / D + centre + 0.5 is -0.7 here: truncation toward zero gives 0, not -1.
    double reach = (320.0 + 0.5 + 0.7) * 21.0 / 2399.0;
    add_vertex(-reach, 0.0, 1.0);
    frame_step(0);
    // The first vertex has z = 1 and so divides by 21: 377.6 becomes column 377 and 211.9 row 211.
    // The second has z = -1 and divides by 19, giving 194 and 366.
    EXPECT_EQ(screen_x[0], static_cast<int16_t>(0.5 * 2399 / 21.0 + 320.0 + 0.5));
    EXPECT_EQ(screen_y[0], static_cast<int16_t>(240.0 - 0.25 * 2399 / 21.0 + 0.5));
    EXPECT_EQ(screen_x[1], static_cast<int16_t>(-1.0 * 2399 / 19.0 + 320.0 + 0.5));
    EXPECT_EQ(screen_y[1], static_cast<int16_t>(240.0 + 2399 / 19.0 + 0.5));
    EXPECT_EQ(screen_x[2], 0);
}

TEST_F(FrameStep, ACoordinateBeyondSixteenBitsKeepsItsLowSixteenBits) {
    // Far off the screen the 32-bit result wraps into 16 bits rather than stopping at the edge.
    perspective = 0.0;
    // A model coordinate this large gives 300 * 2399 / 20 = 35985, beyond the 32767 that int16_t
    // holds, so the stored value differs from the true one by 65536.
    add_vertex(300.0, 300.0, 0.0);
    add_vertex(-300.0, 0.0, 0.0);
    frame_step(0);
    // 300 x 2399 / 20 + 320 + 0.5 truncates to 36305, stored as 36305 - 65536.
    EXPECT_EQ(screen_x[0], -29231);
    // 240 - 35985 + 0.5 truncates toward zero to -35744, stored as -35744 + 65536.
    EXPECT_EQ(screen_y[0], 29792);
    EXPECT_EQ(screen_x[1], 29872);  // -35664 + 65536
}

TEST_F(FrameStep, RotatesAboutXThenYThenZ) {
    // A quarter turn about X takes +y to -z (toward the viewer); a quarter turn about Z then
    // takes +x to -y on screen. Each axis is checked against the order the frame applies them.
    add_vertex(0.0, 1.0, 0.0);
    add_vertex(1.0, 0.0, 0.0);
    angle_x = half_pi;
    frame_step(0);
    // The vertex has turned onto the line of sight, so depth no longer matters and it lands on the
    // centre. The added 0.5 also absorbs the tiny remainder that the cosine of half_pi leaves.
    EXPECT_EQ(screen_x[0], 320);
    EXPECT_EQ(screen_y[0], 240);  // now on the axis of view
    angle_x = 0;
    angle_z = half_pi;
    frame_step(0);
    EXPECT_EQ(screen_x[1], 320);
    // The turn about Z leaves z at 0, so the divisor is 20 and 240 + 119.95 + 0.5 truncates to row
    // 360.
    EXPECT_EQ(screen_y[1], static_cast<int16_t>(240.0 + 2399 / 20.0 + 0.5));
}

TEST_F(FrameStep, ErasesOnlyChangedLinesAndDrawsEveryLineInEdgeOrder) {
    add_vertex(-0.5, 0.0, 0.0);
    add_vertex(0.5, 0.0, 0.0);
    add_vertex(0.0, 0.5, 0.0);
    add_vertex(0.0, -0.5, 0.0);
    add_edge(0, 1, 3);
    add_edge(2, 3, 5);
    add_edge(0, 2, 7);
    add_edge(1, 3, 9);
    frame_step(0);
    // Copied now because the next frame overwrites old_lines, and the expected trace needs the
    // ends of the lines it erases.
    LineRecord first[4] = {old_lines[0], old_lines[1], old_lines[2], old_lines[3]};
    ASSERT_EQ(old_line_count, 4);

    // The next frame has two edges; the second one's line has moved. The two old lines beyond
    // them are erased first, in ascending order.
    machine.trace.clear();
    edge_count = 2;
    // Vertex 3 belongs to edge 1 but not to edge 0, so of the two edges kept just the second
    // changes its line.
    vertex_y[3] = -0.75;
    frame_step(0);
    LineRecord moved = new_lines[1];
    // Were the two lines equal, no erasure would be due and the expected trace below would be
    // wrong.
    ASSERT_FALSE(moved == first[1]);
    std::vector<std::string> expected = {
        "set_draw_colour 0", move_line(first[2]), draw_line(first[2]), move_line(first[3]),
        draw_line(first[3]), "set_draw_colour 3", move_line(first[0]), draw_line(first[0]),
        "set_draw_colour 0", move_line(first[1]), draw_line(first[1]), "set_draw_colour 5",
        move_line(moved),    draw_line(moved),
    };
    EXPECT_EQ(drawing(), expected);
    EXPECT_EQ(old_line_count, 2);
    EXPECT_TRUE(old_lines[1] == moved);
}

TEST_F(FrameStep, LinesBeyondTheOldCountAreDrawnWithoutErasing) {
    add_vertex(-0.5, 0.0, 0.0);
    add_vertex(0.5, 0.0, 0.0);
    add_edge(0, 1, 2);
    frame_step(0);
    machine.trace.clear();
    add_edge(1, 0, 4);
    frame_step(0);
    // The leading colour 0 is set even when there is no surplus line to erase. Edge 1 has no old
    // line to compare with, as the old count is still 1, so its colour follows directly.
    std::vector<std::string> expected = {
        "set_draw_colour 0",     "set_draw_colour 2", move_line(new_lines[0]),
        draw_line(new_lines[0]), "set_draw_colour 4", move_line(new_lines[1]),
        draw_line(new_lines[1]),
    };
    EXPECT_EQ(drawing(), expected);
}

TEST_F(FrameStep, NoEdgesEraseEveryOldLineAndNoVerticesKeepTheScreenPositions) {
    add_vertex(-0.5, 0.0, 0.0);
    add_vertex(0.5, 0.5, 0.0);
    add_edge(0, 1, 1);
    frame_step(0);
    int16_t kept_x = screen_x[1], kept_y = screen_y[1];
    const platform::Adapter& adapter = platform::current_adapter();
    // Proves the line really reached the screen; otherwise the blank screen checked at the end
    // would show nothing.
    ASSERT_EQ(adapter.pixel(old_lines[0].x1, old_lines[0].y1), 1);

    vertex_count = 0;
    edge_count = 0;
    frame_step(0);
    EXPECT_EQ(old_line_count, 0);
    EXPECT_EQ(screen_x[1], kept_x);
    EXPECT_EQ(screen_y[1], kept_y);
    // The erased line leaves nothing behind on the screen.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // ASSERT stops at the first lit pixel instead of reporting up to 307200 of them.
            ASSERT_EQ(adapter.pixel(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(FrameStep, FlagZeroOnlyDraws) {
    add_vertex(0.0, 0.0, 0.0);
    add_edge(0, 0, 1);
    palette_mode = 3;
    elapsed_ticks = 600;  // past the limit: the result still says so
    // This key must stay unread: with flag 1 a waiting key ends the program.
    platform::feed_key(0x1C0D);
    EXPECT_EQ(frame_step(0), 0);
    for (const std::string& line : machine.trace) {
        EXPECT_TRUE(line.rfind("set_draw_colour", 0) == 0 || line.rfind("move_pen_to", 0) == 0 ||
                    line.rfind("draw_line_to", 0) == 0)
            << line;
    }
    EXPECT_EQ(palette_mode, 3);
    EXPECT_EQ(frame_count, 0);
}

// The scene clock: ticks since the previous frame, the average per frame as the angle step.
struct PacingCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    int32_t last;
    int32_t now;
    int16_t elapsed_before;
    int32_t frames_before;
    double step_before_degrees;
    int16_t elapsed_after;
    double step_after_degrees;
    // 1 while the elapsed ticks are at most 546, and 0 from 547 on.
    int16_t result;
};

class FramePacing : public FrameStep, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(FramePacing, AdvancesTheSceneClock) {
    const PacingCase& c = GetParam();
    machine.script_clock({c.now});
    last_ticks = c.last;
    elapsed_ticks = c.elapsed_before;
    frame_count = c.frames_before;
    // The cases give degrees for easy reading, while the program keeps the step in radians.
    angle_step = c.step_before_degrees * degree;
    EXPECT_EQ(frame_step(1), c.result);
    EXPECT_EQ(elapsed_ticks, c.elapsed_after);
    // The frame is counted before the average is taken: 12 ticks with 39 frames before give 12 /
    // 40 of a degree.
    EXPECT_EQ(frame_count, c.frames_before + 1);
    EXPECT_DOUBLE_EQ(angle_step, c.step_after_degrees * degree);
    EXPECT_EQ(last_ticks, c.now);
}

// A count lower than the last one means midnight has passed and adds one tick: 10 + 1 over 5
// frames is 2.2 degrees. In the last case 196629 ticks go by; kept to 16 bits they would look like
// 21 and the scene would run on, so the sum stops at 32767, the step at 3 degrees, and the result
// is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePacing,
    ::testing::Values(
        PacingCase{"one_tick_one_frame", 1000, 1001, 0, 0, 1.0, 1, 1.0, 1},
        PacingCase{"same_tick_keeps_step", 1000, 1000, 5, 9, 0.5, 5, 0.5, 1},
        PacingCase{"average_over_frames", 1000, 1002, 10, 39, 1.0, 12, 12.0 / 40.0, 1},
        PacingCase{"midnight_counts_one_tick", 1573039, 0, 10, 4, 1.0, 11, 11.0 / 5.0, 1},
        // However far the count moved across midnight, the frame counts one tick.
        PacingCase{"midnight_counts_one_tick_however_far", 1573037, 2, 10, 4, 1.0, 11, 11.0 / 5.0,
                   1},
        PacingCase{"capped_at_three_degrees", 1000, 1010, 0, 0, 1.0, 10, 3.0, 1},
        PacingCase{"exactly_three_degrees", 1000, 1003, 0, 0, 1.0, 3, 3.0, 1},
        PacingCase{"at_the_limit_runs_on", 1000, 1001, 545, 999, 1.0, 546, 546.0 / 1000.0, 1},
        PacingCase{"past_the_limit_ends", 1000, 1001, 546, 999, 1.0, 547, 547.0 / 1000.0, 0},
        // Hours in one frame (a machine resumed from sleep) saturate instead of wrapping.
        PacingCase{"resume_from_sleep_saturates", 1000, 1000 + 65543 * 3, 100, 99, 1.0, 32767, 3.0,
                   0}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

TEST_F(FrameStep, AKeyEndsTheProgramAfterBothCharactersOfAnExtendedKeyAreRead) {
    add_vertex(0.0, 0.0, 0.0);
    platform::feed_key(key_code_end);
    try {
        frame_step(1);
        // Reached only if frame_step returns instead of throwing.
        FAIL() << "a key must end the program";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    // An extended key arrives as a 0 and then its code, here 79, and both are read before the
    // video mode is restored. No clock reading appears, since the keyboard is polled first.
    std::vector<std::string> expected = {
        "set_draw_colour 0",   "key_waiting -> 1", "read_key_char -> 0",  "key_waiting -> 1",
        "read_key_char -> 79", "key_waiting -> 0", "select_video_mode -1"};
    EXPECT_EQ(machine.trace, expected);
    EXPECT_FALSE(platform::current_adapter().graphics());
}

TEST_F(FrameStep, RunsThePaletteEffectAfterReadingTheClock) {
    machine.script_clock({1001});
    last_ticks = 1000;
    palette_mode = 1;
    colour_count = 1;
    frame_step(1);
    // The size is unsigned, so subtracting 2 from a shorter trace would wrap round to a huge
    // index.
    ASSERT_GE(machine.trace.size(), 3u);
    EXPECT_EQ(machine.trace[machine.trace.size() - 2], "read_clock_ticks -> 1001");
    EXPECT_EQ(machine.trace.back().rfind("set_palette_colour 1 ", 0), 0u) << machine.trace.back();
}

}  // namespace
