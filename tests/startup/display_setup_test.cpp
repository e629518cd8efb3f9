/*
 * Runs setup_display against a simulated machine and checks the video mode it picks, the
 * projection it derives and the screen for adjusting width and depth. A test sets the option
 * globals, calls start to put a monitor in place, queues keys if the screen will read them, and
 * then calls run. The results are read from the program's globals, the captured output and the
 * machine's trace, which is reduced so that whole sequences can be compared. The program's state
 * is global, so the fixture resets it before every test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/scene_model.h"
#include "platform/keyboard.h"
#include "platform/testing.h"
#include "startup/startup.h"
#include "support/program_state.h"

namespace {

using platform::AdapterKind;

const std::string press_end = "write_text \"Press END key when done with adjustments\"";

// The caller passes the number already padded, as in "99 ", so the blanks that wipe old digits
// stay visible in the expected text.
std::string width_line(const std::string& number) {
    return "write_text \"Width adjust /W" + number +
           "  Use left arrow to increase, right arrow to decrease\"";
}
std::string depth_line(const std::string& number) {
    return "write_text \"Depth adjust /D" + number +
           "  Use up arrow to increase, down arrow to decrease\"";
}

// rfind with position 0 can only match at the start of the line, which makes it a prefix test; the
// arguments that follow don't matter.
bool is_drawing(const std::string& line) {
    return line.rfind("set_draw_colour", 0) == 0 || line.rfind("move_pen_to", 0) == 0 ||
           line.rfind("draw_line_to", 0) == 0;
}

class DisplaySetup : public ::testing::Test {
  protected:
    void SetUp() override { test_support::reset_program_state(); }

    // emplace destroys the machine from an earlier call before it makes the new one, which lets
    // one test start several times. operations and count read the machine, so start has to come
    // before them.
    void start(AdapterKind monitor) { machine.emplace(monitor); }

    // Runs the set-up; the exit status when it ended the program, empty when it returned.
    std::optional<int> run() {
        std::optional<int> status;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The program's exit arrives as an exception, and catching it here lets both captures be
        // closed and read whether setup_display returned or ended the program.
        try {
            setup_display();
        } catch (const platform::ProgramExit& exit) {
            status = exit.status;
        }
        output = testing::internal::GetCapturedStdout();
        error = testing::internal::GetCapturedStderr();
        return status;
    }

    // The trace with the configuration record left out of its queries and each frame's drawing
    // collapsed into one "<frame>", so the set-up's own sequence can be compared whole.
    std::vector<std::string> operations() const {
        std::vector<std::string> result;
        for (const std::string& line : machine->trace) {
            if (is_drawing(line)) {
                // Only a drawing line directly after another is swallowed. A key read between two
                // frames keeps them apart, so two passes still show as two frames.
                if (result.empty() || result.back() != "<frame>") {
                    result.push_back("<frame>");
                }
            } else if (line.rfind("query_display_config", 0) == 0) {
                result.push_back("query_display_config");
            } else {
                result.push_back(line);
            }
        }
        return result;
    }

    int count(const std::string& wanted) const {
        int n = 0;
        for (const std::string& line : machine->trace) {
            n += line == wanted ? 1 : 0;
        }
        return n;
    }

    std::optional<test_support::Machine> machine;
    std::string output;
    std::string error;
};

// The first three fields go in and the rest are what setup_display has to leave behind. The rows
// fit y_scale = 5 x pixels_down - 1, x_scale = width x pixels_down / 20 - 1 in whole numbers, and
// perspective = depth / 4. For width 137 on 350 lines, 47950 / 20 is cut to 2397, so x_scale is
// 2396.
struct ModeCase {
    AdapterKind monitor;
    int16_t given_width;  // 0: no /W
    int16_t depth;
    int16_t mode;
    int16_t pixels_down;
    int16_t width;
    double x_centre, y_centre;
    int16_t y_scale, x_scale;
    double perspective;
};

class DisplayModes : public DisplaySetup, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModes, ChoosesTheModeAndProjectionWithoutDrawingOrReadingKeys) {
    const ModeCase& c = GetParam();
    // Set before run, as /W and /D would have done, since setup_display replaces a width of 0 with
    // the default for the mode.
    width_setting = c.given_width;
    depth_setting = c.depth;
    start(c.monitor);

    EXPECT_EQ(run(), std::nullopt) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(output, "");
    EXPECT_EQ(operations(), (std::vector<std::string>{
                                "query_display_config",
                                "select_video_mode " + std::to_string(c.mode),
                                "query_display_config",
                                "set_palette_colour 1 0x003F3F3F",
                                "set_text_colour 1",
                            }));
    // The second query describes the mode just selected.
    EXPECT_EQ(display_config.mode, c.mode);
    EXPECT_EQ(display_config.pixels_down, c.pixels_down);
    EXPECT_EQ(width_setting, c.width);
    EXPECT_EQ(depth_setting, c.depth);
    // Comparing doubles exactly works here because whole numbers and quarters have exact binary
    // forms.
    EXPECT_EQ(x_centre, c.x_centre);
    EXPECT_EQ(y_centre, c.y_centre);
    EXPECT_EQ(y_scale, c.y_scale);
    EXPECT_EQ(x_scale, c.x_scale);
    EXPECT_EQ(perspective, c.perspective);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, DisplayModes,
    ::testing::Values(
        // The default widths of the three modes, with the default depth.
        ModeCase{AdapterKind::vga, 0, 4, 18, 480, 100, 320.0, 240.0, 2399, 2399, 1.0},
        ModeCase{AdapterKind::ega, 0, 4, 16, 350, 137, 320.0, 175.0, 1749, 2396, 1.0},
        ModeCase{AdapterKind::cga, 0, 4, 6, 200, 240, 320.0, 100.0, 999, 2399, 1.0},
        // A width given with /W is kept: 120 x 480 / 20 - 1.
        ModeCase{AdapterKind::vga, 120, 6, 18, 480, 120, 320.0, 240.0, 2399, 2879, 1.5},
        // The ends of the ranges; 50 x 350 / 20 is 875 exactly.
        ModeCase{AdapterKind::ega, 50, 20, 16, 350, 50, 320.0, 175.0, 1749, 874, 5.0},
        ModeCase{AdapterKind::cga, 300, 0, 6, 200, 300, 320.0, 100.0, 999, 2999, 0.0}));

TEST_F(DisplaySetup, MonochromeMonitorGetsTheMessageAndNoModeChange) {
    start(AdapterKind::mono);
    EXPECT_EQ(run(), std::optional<int>(1));
    EXPECT_EQ(error, "A CGA, EGA, or VGA is required to run this program");
    EXPECT_EQ(output, "");
    EXPECT_EQ(operations(), std::vector<std::string>{"query_display_config"});
    // Still 0, because the program ends before a default width is filled in.
    EXPECT_EQ(width_setting, 0);
}

TEST_F(DisplaySetup, CubeIsSeenFaceOnWhateverTheAnglesWere) {
    // Lines 0 to 3 are the face z = +1, 4 to 7 the face z = -1, 8 to 11 join their corners.
    auto draw_cube = [this](int16_t depth) {
        // The lambda runs twice in one test, so it clears what the first cube left before it
        // plants wrong angles and a wrong vertex count for the set-up to overwrite.
        test_support::reset_program_state();
        angle_x = 0.4;
        angle_y = -1.1;
        angle_z = 2.0;
        vertex_count = 57;
        depth_setting = depth;
        adjust_mode = 1;
        start(AdapterKind::vga);
        // A single End lets the set-up draw one frame and return, leaving that frame's lines in
        // old_lines.
        platform::feed_key(platform::bios_end);
        EXPECT_EQ(run(), std::nullopt);
        EXPECT_EQ(angle_x, 0.0);
        EXPECT_EQ(angle_y, 0.0);
        EXPECT_EQ(angle_z, 0.0);
        EXPECT_EQ(vertex_count, 8);
        EXPECT_EQ(edge_count, 12);
        EXPECT_EQ(old_line_count, 12);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(edge_colour[i], 1) << i;
        }
        for (int i = 0; i < 4; ++i) {
            // Each face is a closed square about the centre of the screen.
            EXPECT_EQ(old_lines[i].x2, old_lines[(i + 1) % 4].x1) << i;
            EXPECT_EQ(old_lines[i].y2, old_lines[(i + 1) % 4].y1) << i;
            EXPECT_EQ(old_lines[i + 4].x2, old_lines[(i + 1) % 4 + 4].x1) << i;
            EXPECT_EQ(old_lines[i + 4].y2, old_lines[(i + 1) % 4 + 4].y1) << i;
            // A corner as far from the centre across as down makes the face a square on the
            // screen. This holds at the default width of 100 on 480 lines, where x_scale and
            // y_scale are both 2399.
            EXPECT_EQ(std::abs(old_lines[i].x1 - 320), std::abs(old_lines[i].y1 - 240)) << i;
        }
    };

    draw_cube(0);
    // Without perspective the two faces coincide and the joining edges are points.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(old_lines[i], old_lines[i + 4]) << i;
    }
    for (int i = 8; i < 12; ++i) {
        EXPECT_EQ(old_lines[i].x1, old_lines[i].x2) << i;
        EXPECT_EQ(old_lines[i].y1, old_lines[i].y2) << i;
    }

    draw_cube(4);
    // In perspective the near face z = +1 is the smaller square, inside the far one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(std::abs(old_lines[i].x1 - 320), std::abs(old_lines[i + 4].x1 - 320)) << i;
        EXPECT_LT(std::abs(old_lines[i].y1 - 240), std::abs(old_lines[i + 4].y1 - 240)) << i;
    }
}

TEST_F(DisplaySetup, AdjustmentScreenWritesItsLinesDrawsThenWaitsForEachKey) {
    adjust_mode = 1;
    start(AdapterKind::vga);
    // Right takes one off the width and brings a redraw, and End leaves the loop, so the trace
    // holds two full passes and then one clearing of the display.
    platform::feed_key(platform::bios_right);
    platform::feed_key(platform::bios_end);

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(output, "");
    EXPECT_EQ(operations(), (std::vector<std::string>{
                                "query_display_config",
                                "select_video_mode 18",
                                "query_display_config",
                                "set_palette_colour 1 0x003F3F3F",
                                "set_text_colour 1",
                                "set_text_cursor 1 1",
                                width_line("100"),
                                "set_text_cursor 2 1",
                                depth_line("4  "),
                                "set_text_cursor 3 1",
                                press_end,
                                "<frame>",
                                "read_key_code -> 0x4D00",
                                "set_text_cursor 1 1",
                                // The blank after 99 covers the third digit of 100.
                                width_line("99 "),
                                "set_text_cursor 2 1",
                                depth_line("4  "),
                                "set_text_cursor 3 1",
                                press_end,
                                "<frame>",
                                "read_key_code -> 0x4F00",
                                "clear_display 0",
                            }));
    EXPECT_EQ(width_setting, 99);
    // The projection follows the last pass: 99 x 480 / 20 - 1.
    EXPECT_EQ(x_scale, 2375);
    EXPECT_EQ(perspective, 1.0);
}

TEST_F(DisplaySetup, EndAloneLeavesABlankScreenAndTheCubeInTheLineTables) {
    adjust_mode = 1;
    start(AdapterKind::ega);
    platform::feed_key(platform::bios_end);

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(count("read_key_code -> 0x4F00"), 1);
    EXPECT_EQ(machine->trace.back(), "clear_display 0");
    EXPECT_EQ(old_line_count, 12);
    // Looks at the simulated screen itself as well as the trace, so a pixel or character that
    // outlived the clearing would be found.
    const platform::Adapter& adapter = platform::current_adapter();
    platform::Picture picture = adapter.picture();
    int lit = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            lit += adapter.pixel(x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(lit, 0);
    for (int i = 0; i < picture.text_rows * platform::text_columns; ++i) {
        EXPECT_EQ(picture.text[i].character, 0) << i;
    }
}

// The name becomes the end of the test's name, so it has to be unique and hold only letters,
// digits and underscores.
struct KeyCase {
    const char* name;
    int16_t width, depth;
    uint16_t key;
    int16_t expected_width, expected_depth;
    bool bell;
};

class AdjustmentKeys : public DisplaySetup, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AdjustmentKeys, ChangeWithinTheRangesOrRingTheBellThenRedraw) {
    const KeyCase& c = GetParam();
    adjust_mode = 1;
    width_setting = c.width;
    depth_setting = c.depth;
    start(AdapterKind::vga);
    platform::feed_key(c.key);
    // End follows because the screen reads again after any of the keys under test. The prompt is
    // thus written twice, before the key and after it, and End adds no further pass.
    platform::feed_key(platform::bios_end);

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(width_setting, c.expected_width);
    EXPECT_EQ(depth_setting, c.expected_depth);
    // The bell is for keys the screen has no use for. An arrow at the end of its range changes
    // nothing and stays silent.
    EXPECT_EQ(output, c.bell ? "\a\n" : "");
    // Redrawn after the key, whatever it did.
    EXPECT_EQ(count(press_end), 2);
    // The projection has to be worked out again after the key: width 101 gives 48480 / 20 - 1 =
    // 2423, and depth 5 gives 1.25.
    EXPECT_EQ(x_scale, c.expected_width * 480 / 20 - 1);
    EXPECT_EQ(perspective, c.expected_depth / 4.0);
}

// Each arrow is tried once inside its range and once at the end it moves towards, 20 or 0 for
// depth and 300 or 50 for width.
INSTANTIATE_TEST_SUITE_P(
    Keys, AdjustmentKeys,
    ::testing::Values(KeyCase{"up", 100, 4, platform::bios_up, 100, 5, false},
                      KeyCase{"up_at_20", 100, 20, platform::bios_up, 100, 20, false},
                      KeyCase{"down", 100, 4, platform::bios_down, 100, 3, false},
                      KeyCase{"down_at_0", 100, 0, platform::bios_down, 100, 0, false},
                      KeyCase{"left", 100, 4, platform::bios_left, 101, 4, false},
                      KeyCase{"left_at_300", 300, 4, platform::bios_left, 300, 4, false},
                      KeyCase{"right", 100, 4, platform::bios_right, 99, 4, false},
                      KeyCase{"right_at_50", 50, 4, platform::bios_right, 50, 4, false},
                      KeyCase{"enter", 100, 4, platform::bios_enter, 100, 4, true},
                      KeyCase{"letter", 100, 4, 0x1E61, 100, 4, true},
                      KeyCase{"function_key", 100, 4, platform::bios_f1, 100, 4, true},
                      KeyCase{"home", 100, 4, platform::bios_home, 100, 4, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
