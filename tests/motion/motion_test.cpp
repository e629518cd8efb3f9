#include "motion/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/scene_model.h"
#include "platform/testing.h"
#include "support/program_state.h"

namespace {

using test_support::ScriptedRandom;

struct Angles {
    double x, y, z;
};

// An empty scene whose clock moves ticks_per_frame ticks each frame, so that the scene has
// exactly frames_left frames that report time left; the angles are recorded as each frame
// reads the clock, that is as the frame was drawn.
class Motion : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::reset_program_state();
        select_video_mode(18);
        vertex_count = 0;
        edge_count = 0;
        angle_step = degree;
    }

    void run(void (*mode)(), int frames_left, int ticks_per_frame = 1) {
        tick_limit = static_cast<int16_t>(frames_left * ticks_per_frame);
        last_ticks = 0;
        elapsed_ticks = 0;
        frame_count = 0;
        angle_x = 0.1;
        angle_y = 0.2;
        angle_z = 0.3;
        int32_t now = 0;
        platform::set_clock_source([this, &now, ticks_per_frame] {
            seen.push_back({angle_x, angle_y, angle_z});
            now += ticks_per_frame;
            return now;
        });
        mode();
        platform::set_clock_source({});
        final_angles = {angle_x, angle_y, angle_z};
    }

    test_support::Machine machine;
    std::vector<Angles> seen;
    Angles final_angles{};
};

TEST_F(Motion, EveryModeReturnsUnturnedWhenTheFirstFrameEndsTheScene) {
    using Case = std::pair<void (*)(), int>;
    for (auto [mode, draws] :
         {Case{motion_steady, 6}, Case{motion_sway, 0}, Case{motion_pulse, 3}}) {
        seen.clear();
        ScriptedRandom random(std::vector<int>(draws, 0));
        run(mode, 0);
        EXPECT_EQ(random.used(), static_cast<size_t>(draws));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(final_angles.x, 0.1);
        EXPECT_EQ(final_angles.y, 0.2);
        EXPECT_EQ(final_angles.z, 0.3);
    }
}

TEST_F(Motion, SteadyTurnsEachAxisByItsSignedDivisor) {
    struct Case {
        std::vector<int> draws;  // three divisors, then three signs
        double divisor_x, divisor_y, divisor_z;
    };
    for (const Case& c : {Case{{0, 1, 2, 1, 0, 1}, -1, 2, -3},
                          // Draws above the modulus keep only their remainder.
                          Case{{3, 4, 32767, 3, 4, 32767}, -1, 2, -2}}) {
        seen.clear();
        ScriptedRandom random(c.draws);
        run(motion_steady, 2);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_NEAR(final_angles.x, 0.1 + 2 * degree / c.divisor_x, 1e-12) << c.draws[0];
        EXPECT_NEAR(final_angles.y, 0.2 + 2 * degree / c.divisor_y, 1e-12) << c.draws[0];
        EXPECT_NEAR(final_angles.z, 0.3 + 2 * degree / c.divisor_z, 1e-12) << c.draws[0];
    }
}

TEST_F(Motion, SteadyAtTheCapTurnsThreeDegreesAFrame) {
    ScriptedRandom random({0, 0, 0, 0, 0, 0});
    run(motion_steady, 3, 10);
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].x - seen[i - 1].x, 3 * degree, 1e-12);
    }
}

TEST_F(Motion, SwayStartsTheAxesAThirdOfASwingApart) {
    run(motion_sway, 1);
    EXPECT_NEAR(final_angles.x - 0.1, std::sin(degree) * degree, 1e-15);
    EXPECT_NEAR((final_angles.y - 0.2) / degree, 0.857, 1e-3);   // sin 121 degrees
    EXPECT_NEAR((final_angles.z - 0.3) / degree, -0.875, 1e-3);  // sin 241 degrees
}

TEST_F(Motion, PulseOnlyTurnsForwardAndAtMostFiveDegreesAFrame) {
    ScriptedRandom random({0, 1, 2});
    run(motion_pulse, 200, 3);
    double largest = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        for (double step :
             {seen[i].x - seen[i - 1].x, seen[i].y - seen[i - 1].y, seen[i].z - seen[i - 1].z}) {
            EXPECT_GE(step, 0.0);
            EXPECT_LE(step, 5 * degree + 1e-15);
            largest = std::max(largest, step);
        }
    }
    // The X phase passes a quarter turn within the run, where the tangent is capped.
    EXPECT_NEAR(largest, 5 * degree, 1e-15);
}

}  // namespace
