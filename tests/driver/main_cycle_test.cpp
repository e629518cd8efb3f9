#include "driver/main_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "driver/scene_model.h"
#include "platform/testing.h"
#include "support/program_state.h"

namespace {

using test_support::Machine;
using test_support::ScriptedRandom;

// One pass of the scene cycle on a machine whose clock jumps past the scene time in the first
// frame, so that each pass draws exactly one frame.
class MainCycle : public ::testing::Test {
  protected:
    void start(platform::AdapterKind monitor, int16_t mode) {
        test_support::reset_program_state();
        machine.emplace(monitor);
        select_video_mode(mode);
        query_display_config(display_config);
        x_scale = y_scale = 2399;
        x_centre = 320;
        y_centre = display_config.pixels_down / 2.0;
        perspective = 1.0;
        machine->script_clock({5000, 6000});
        machine->trace.clear();
    }
    std::vector<std::string> palette_lines() const {
        std::vector<std::string> lines;
        for (const std::string& line : machine->trace) {
            if (line.rfind("set_palette_colour", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    std::optional<Machine> machine;
};

TEST_F(MainCycle, TheAngleConstantsComeFromTheArctangent) {
    prepare_angle_constants();
    EXPECT_EQ(degree * 45.0, quarter_pi);
    EXPECT_EQ(max_step, degree * 3.0);
    EXPECT_NEAR(max_step, std::numbers::pi / 60, 1e-15);
    EXPECT_EQ(two_thirds_pi, two_pi / 3.0);
    EXPECT_NEAR(four_thirds_pi, 4 * std::numbers::pi / 3, 1e-15);
}

TEST_F(MainCycle, OnTwoColoursNoPaletteEntryChangesAndNoEffectIsDrawn) {
    start(platform::AdapterKind::cga, 6);
    // Kind 0 with one cube (two draws of its own), four for the angles and phase, motion mode
    // 1, which draws none of its own.
    ScriptedRandom random({0, 0, 0, 1, 2, 3, 4, 1});
    run_scene_pass();
    EXPECT_EQ(random.used(), 8u);
    EXPECT_TRUE(palette_lines().empty());
    EXPECT_EQ(palette_mode, 0);
    // No blackening either: the builder's colour count stands.
    EXPECT_EQ(colour_count, 1);
}

TEST_F(MainCycle, TheFirstPassBlackensEntriesFifteenDownToOne) {
    start(platform::AdapterKind::vga, 18);
    // A one-cube scene, 4 % 4 = 0 picks an effect from 3 to 7: 2 + 3 = effect 5.
    ScriptedRandom random({7, 0, 0, 4, 2, 59, 1, 2, 359, 1});
    run_scene_pass();
    EXPECT_EQ(random.used(), 10u);
    std::vector<std::string> lines = palette_lines();
    ASSERT_GE(lines.size(), 16u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(lines[i], "set_palette_colour " + std::to_string(15 - i) + " 0x00000000");
    }
    EXPECT_EQ(lines[15].rfind("set_palette_colour 1 ", 0), 0u);  // the effect colours the cube
    EXPECT_EQ(palette_mode, 0);                                  // a one-shot effect
    EXPECT_EQ(angle_x, 59 * degree);
    EXPECT_EQ(angle_y, 1 * degree);
    EXPECT_EQ(angle_z, 2 * degree);
}

TEST_F(MainCycle, AOneColourSceneMostlyGetsAColourCycle) {
    struct Case {
        int quarter;   // the draw of rand() % 4
        int choice;    // then rand() % 2 or rand() % 5
        int16_t mode;  // the effect picked
    };
    for (const Case& c :
         {Case{1, 0, 1}, Case{3, 1, 2}, Case{1, 2, 1}, Case{0, 0, 3}, Case{4, 4, 7}}) {
        start(platform::AdapterKind::vga, 18);
        int16_t picked = -1;
        // The effect is recorded as the first frame reads the clock, before it runs.
        platform::set_clock_source([&picked] {
            if (picked < 0) {
                picked = palette_mode;
                return 5000;
            }
            return 6000;
        });
        // Effects 3 and 7 draw their colours in the first frame: 62 serves both.
        ScriptedRandom random({0, 0, 0, c.quarter, c.choice, 0, 0, 0, 0, 1, 62, 62, 62});
        run_scene_pass();
        EXPECT_EQ(picked, c.mode) << c.quarter << " " << c.choice;
    }
}

TEST_F(MainCycle, TheMotionModeIsTheDrawModuloThree) {
    struct Case {
        int draw;
        size_t own_draws;  // steady draws six of its own, sway none, pulse three
    };
    for (const Case& c : {Case{2, 3}, Case{3, 6}, Case{4, 0}, Case{32767, 0}}) {
        start(platform::AdapterKind::cga, 6);
        ScriptedRandom random({0, 0, 0, 1, 2, 3, 4, c.draw});
        random.add(std::vector<int>(c.own_draws, 0));
        run_scene_pass();
        EXPECT_EQ(random.used(), 8 + c.own_draws) << "draw " << c.draw;
    }
}

TEST_F(MainCycle, TheSceneClockStartsAfterTheBuilderWithAOneDegreeStep) {
    start(platform::AdapterKind::vga, 18);
    double step_in_first_frame = 0;
    int readings = 0;
    platform::set_clock_source([&] {
        if (readings++ == 1) {
            step_in_first_frame = angle_step;
        }
        return readings == 1 ? 5000 : 6000;
    });
    ScriptedRandom random({0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    run_scene_pass();
    EXPECT_EQ(step_in_first_frame, degree);
    // The scene start's reading comes after the blackening, and before any line is drawn.
    auto position = [this](const std::string& prefix) {
        for (size_t i = 0; i < machine->trace.size(); ++i) {
            if (machine->trace[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        }
        return -1L;
    };
    EXPECT_LT(position("set_palette_colour 1 0x00000000"), position("read_clock_ticks"));
    EXPECT_LT(position("read_clock_ticks"), position("move_pen_to"));
}

}  // namespace
