#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class BoxFanTest : public SceneTest {
  protected:
    // Builds a fan from the two draws: blade count, then colours.
    void build(int blade_draw, int colour_draw) {
        ScriptedRandom draws({blade_draw, colour_draw});
        build_box_fan();
        EXPECT_EQ(draws.used(), 2u);
    }

    // The first frame of a showing, at the one degree a frame the main cycle starts it with:
    // it clears the streaks an earlier showing left and draws nothing.
    static void first_frame() {
        angle_step = degree;
        ScriptedRandom no_draws;
        animate_box_fan();
        ASSERT_EQ(streak_count, 0);
    }

    // Puts scene_phase where this frame's advance of angle_step brings it to `phase`.
    static void arrive_at_phase(double phase) { scene_phase = phase - angle_step; }

    // A step whose multiples are exact, so that streak travel of 4 steps a frame is exact too.
    static constexpr double exact_step = 1.0 / 64;
};

struct FanCase {
    int blade_draw, colour_draw;
    int blades, colours, vertices, edges;
};

const FanCase fan_cases[] = {
    {0, 0, 3, 3, 31, 31},
    {4, 12, 4, 15, 34, 35},
    {32765, 19, 5, 9, 37, 39},
};

TEST_F(BoxFanTest, BuildsRotorFrameAndGrille) {
    for (const FanCase& fan : fan_cases) {
        SCOPED_TRACE(::testing::Message() << fan.blades << " blades");
        scene_checks::fill_with_stale_scene();
        build(fan.blade_draw, fan.colour_draw);

        const int n = fan.blades;
        EXPECT_EQ(blade_count, n);
        EXPECT_EQ(vertex_count, fan.vertices);
        EXPECT_EQ(edge_count, fan.edges);
        EXPECT_EQ(fixed_edge_count, 4 * n + 19);
        EXPECT_EQ(first_streak_vertex, 3 * n + 22);
        EXPECT_EQ(colour_count, fan.colours);
        EXPECT_EQ(scene_animator, 4);
        EXPECT_EQ(scene_phase, 0.0);
        EXPECT_EQ(spin_angle, 0.0);

        for (int blade = 0; blade < n; ++blade) {
            const int next = (blade + 1) % n;
            const int tip = n + 2 * blade;
            const int expected[4][2] = {
                {blade, next}, {next, tip + 1}, {tip + 1, tip}, {tip, blade}};
            for (int side = 0; side < 4; ++side) {
                EXPECT_EQ(edge_from[4 * blade + side], expected[side][0]);
                EXPECT_EQ(edge_to[4 * blade + side], expected[side][1]);
                EXPECT_EQ(edge_colour[4 * blade + side], 1);
            }
            EXPECT_EQ(vertex_z[blade], 0.0);
            EXPECT_EQ(vertex_z[tip], -0.3);
            EXPECT_EQ(vertex_z[tip + 1], 0.3);
        }
        for (int link = 0; link < 12; ++link) {
            EXPECT_EQ(edge_from[4 * n + link], 3 * n + link_from[link]);
            EXPECT_EQ(edge_to[4 * n + link], 3 * n + link_to[link]);
            EXPECT_EQ(edge_colour[4 * n + link], 2);
        }
        for (int corner = 0; corner < 8; ++corner) {
            EXPECT_NEAR(vertex_x[3 * n + corner], 1.2 * cube_x[corner], 1e-15);
            EXPECT_NEAR(vertex_y[3 * n + corner], 1.2 * cube_y[corner], 1e-15);
            EXPECT_NEAR(vertex_z[3 * n + corner], 0.5 * cube_z[corner], 1e-15);
        }
        for (int bar = 0; bar < 7; ++bar) {
            const int left = 3 * n + 8 + 2 * bar;
            EXPECT_EQ(edge_from[4 * n + 12 + bar], left);
            EXPECT_EQ(edge_to[4 * n + 12 + bar], left + 1);
            EXPECT_EQ(edge_colour[4 * n + 12 + bar], 2);
            for (int end = 0; end < 2; ++end) {
                EXPECT_EQ(vertex_x[left + end], end == 0 ? -1.2 : 1.2);
                EXPECT_NEAR(vertex_y[left + end], -0.9 + 0.3 * bar, 1e-12);
                EXPECT_EQ(vertex_z[left + end], -0.5);
            }
        }
    }
}

// The first frame of a showing: one degree of phase gives no speed, so the rotor stands at its
// start and the streaks left from an earlier showing are gone.
TEST_F(BoxFanTest, FirstFrameHasNoStreaksAndAStillRotor) {
    for (const int blade_draw : {0, 1, 2}) {
        scene_checks::fill_with_stale_scene();
        build(blade_draw, 5);
        const int n = blade_count;
        streak_count = 17;
        angle_step = degree;
        {
            ScriptedRandom no_draws;
            animate_box_fan();
        }
        EXPECT_EQ(streak_count, 0);
        EXPECT_EQ(edge_count, fixed_edge_count);
        EXPECT_EQ(vertex_count, first_streak_vertex);
        EXPECT_EQ(spin_angle, 0.0);
        EXPECT_EQ(vertex_x[0], 0.1);
        EXPECT_EQ(vertex_y[0], 0.0);
        const double third = 2 * std::numbers::pi / n / 3;
        EXPECT_NEAR(vertex_x[n], std::cos(third), 1e-15);
        EXPECT_NEAR(vertex_y[n], std::sin(third), 1e-15);
        EXPECT_TRUE(scene_checks::scene_is_sound());
    }
}

// The hub is a regular polygon of radius 0.1 turned by spin_angle; each blade's tip spans the
// middle third of its sector at radius 1, from z = -0.3 to z = +0.3.
TEST_F(BoxFanTest, RotorTurnsFifteenStepsAFrameAtFullSpeed) {
    build(2, 0);  // five blades
    first_frame();
    angle_step = exact_step;
    arrive_at_phase(std::numbers::pi / 2);
    spin_angle = 0.4;
    ScriptedRandom draws({10, 10, 0});  // the first streak
    animate_box_fan();

    EXPECT_NEAR(spin_angle, 0.4 + 15 * exact_step, 1e-15);
    const double sector = 2 * std::numbers::pi / 5;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(vertex_x[i], 0.1 * std::cos(spin_angle + i * sector), 1e-15);
        EXPECT_NEAR(vertex_y[i], 0.1 * std::sin(spin_angle + i * sector), 1e-15);
        EXPECT_NEAR(vertex_x[5 + 2 * i], std::cos(spin_angle + (i + 1.0 / 3) * sector), 1e-14);
        EXPECT_NEAR(vertex_y[5 + 2 * i], std::sin(spin_angle + (i + 1.0 / 3) * sector), 1e-14);
        EXPECT_NEAR(vertex_x[6 + 2 * i], std::cos(spin_angle + (i + 2.0 / 3) * sector), 1e-14);
        EXPECT_NEAR(vertex_y[6 + 2 * i], std::sin(spin_angle + (i + 2.0 / 3) * sector), 1e-14);
    }
}

// The speed follows |sin| of the phase: none up to 0.25, full from 0.75, in between a straight
// ramp; the rotor turns 15 steps a frame at full speed.
TEST_F(BoxFanTest, SpeedRampsWithTheSineOfThePhase) {
    build(1, 0);
    first_frame();
    struct SpeedCase {
        double sine, speed;
    };
    const SpeedCase cases[] = {{0.1, 0.0},  {0.24, 0.0}, {0.3, 0.1}, {0.6, 0.7},
                               {0.76, 1.0}, {0.79, 1.0}, {1.0, 1.0}};
    angle_step = degree;
    set_random_source([] { return 0; });
    for (const SpeedCase& speed : cases) {
        // The same speed on both sides of a peak and on the negative half of the wave.
        const double near_zero = std::asin(speed.sine);
        for (const double phase :
             {near_zero, std::numbers::pi - near_zero, std::numbers::pi + near_zero}) {
            SCOPED_TRACE(::testing::Message() << "phase " << phase);
            arrive_at_phase(phase);
            const double spin_before = spin_angle;
            animate_box_fan();
            EXPECT_NEAR((spin_angle - spin_before) / (15 * angle_step), speed.speed, 1e-9);
        }
    }
}

// The tip angle is one running sum across all blades, adding a third of a sector at a time; it
// parts from i times the step in the last bits.
TEST_F(BoxFanTest, TipAngleIsARunningSum) {
    build(2, 0);
    first_frame();
    angle_step = degree;
    arrive_at_phase(0.0);  // no speed: spin_angle stays where it is put
    spin_angle = 0.7;
    animate_box_fan();

    const double third = two_pi / 5 / 3;
    double angle = 0.7;
    int differing_from_closed_form = 0;
    for (int i = 0; i < 5; ++i) {
        for (int corner = 0; corner < 2; ++corner) {
            angle += third;
            EXPECT_EQ(vertex_x[5 + 2 * i + corner], std::cos(angle));
            EXPECT_EQ(vertex_y[5 + 2 * i + corner], std::sin(angle));
            differing_from_closed_form +=
                vertex_x[5 + 2 * i + corner] != std::cos(0.7 + (3 * i + 1 + corner) * third);
        }
        angle += third;
    }
    EXPECT_GT(differing_from_closed_form, 0);
}

// At full speed a streak is added every frame, up to 20; each starts where its three draws put
// it and first travels in the frame after; the older ones travel 4 steps a frame.
TEST_F(BoxFanTest, StreaksGrowOneAFrameToTwentyAtFullSpeed) {
    build(2, 12);  // five blades, fifteen colours
    first_frame();
    const int first = first_streak_vertex;
    angle_step = exact_step;
    arrive_at_phase(std::numbers::pi / 2);
    ScriptedRandom draws;
    for (int frame = 1; frame <= 21; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        const int streak = frame - 1;
        if (frame <= 20) {
            draws.add({streak % 21, 20 - streak % 21, streak % 3});
        }
        animate_box_fan();

        const int streaks = frame <= 20 ? frame : 20;
        ASSERT_EQ(streak_count, streaks);
        EXPECT_EQ(vertex_count, first + 2 * streaks);
        EXPECT_EQ(edge_count, fixed_edge_count + streaks);
        EXPECT_EQ(draws.used(), 3u * streaks);
        EXPECT_TRUE(scene_checks::scene_is_sound());
        for (int k = 0; k < streaks; ++k) {
            const int q = first + 2 * k;
            const int moves = frame - 1 - k;
            EXPECT_NEAR(vertex_x[q], (k % 21 - 10) / 10.0, 1e-15);
            EXPECT_NEAR(vertex_y[q], (10 - k % 21) / 10.0, 1e-15);
            EXPECT_EQ(vertex_x[q + 1], vertex_x[q]);
            EXPECT_EQ(vertex_y[q + 1], vertex_y[q]);
            EXPECT_NEAR(vertex_z[q], 0.7 - moves * 4 * exact_step, 1e-12) << "streak " << k;
            EXPECT_NEAR(vertex_z[q] - vertex_z[q + 1], (k % 3 + 1) / 10.0, 1e-12);
        }
    }
    // Five blades and twenty streaks: the largest fan.
    EXPECT_EQ(vertex_count, 77);
    EXPECT_EQ(edge_count, 59);
}

// Streak colours run through the scene's colours from 4 (from 1 when there are only three).
TEST_F(BoxFanTest, StreakColoursTurnThroughTheScenesColours) {
    struct ColourCase {
        int colour_draw;
        int colours[20];
    };
    const ColourCase cases[] = {
        {0, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}},
        {12, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const ColourCase& colours : cases) {
        scene_checks::fill_with_stale_scene();
        build(0, colours.colour_draw);
        first_frame();
        angle_step = exact_step;
        arrive_at_phase(std::numbers::pi / 2);
        set_random_source([] { return 7; });
        for (int frame = 0; frame < 20; ++frame) {
            animate_box_fan();
        }
        ASSERT_EQ(streak_count, 20);
        for (int k = 0; k < 20; ++k) {
            const int e = fixed_edge_count + k;
            EXPECT_EQ(edge_from[e], first_streak_vertex + 2 * k);
            EXPECT_EQ(edge_to[e], first_streak_vertex + 2 * k + 1);
            EXPECT_EQ(edge_colour[e], colours.colours[k]) << "streak " << k;
        }
    }
}

// When the speed falls to about a half the target is 10, and streaks 10 and above vanish in
// that very frame; at no speed all vanish and the rotor stands.
TEST_F(BoxFanTest, StreaksAboveTheTargetVanishAtOnce) {
    build(1, 3);
    first_frame();
    angle_step = exact_step;
    arrive_at_phase(std::numbers::pi / 2);
    set_random_source([] { return 15; });
    for (int frame = 0; frame < 20; ++frame) {
        animate_box_fan();
    }
    ASSERT_EQ(streak_count, 20);

    struct Drop {
        double phase;
        int streaks;
    };
    // Speeds of about 0.52 and 0.36, then |sin| below 0.25: no speed.
    for (const Drop drop : {Drop{std::asin(0.5) + 0.01, 10}, Drop{std::asin(0.43), 7},
                            Drop{std::asin(0.24), 0}, Drop{0.1, 0}}) {
        SCOPED_TRACE(::testing::Message() << "phase " << drop.phase);
        arrive_at_phase(drop.phase);
        const double spin_before = spin_angle;
        animate_box_fan();
        EXPECT_EQ(streak_count, drop.streaks);
        EXPECT_EQ(edge_count, fixed_edge_count + drop.streaks);
        EXPECT_EQ(vertex_count, first_streak_vertex + 2 * drop.streaks);
        EXPECT_EQ(spin_angle == spin_before, drop.streaks == 0);
        EXPECT_TRUE(scene_checks::scene_is_sound());
    }
}

// A streak whose leading end has come exactly to z = -1.5 travels once more before it is placed
// anew; the renewal draws after the frame's new streak, and keeps the streak's edge.
TEST_F(BoxFanTest, StreakRenewsOnlyOnceItsLeadingEndPassesTheLimit) {
    build(0, 0);
    first_frame();
    const int first = first_streak_vertex;
    angle_step = 2 * exact_step;  // travel of exactly 1/8 a frame at full speed
    arrive_at_phase(std::numbers::pi / 2);
    ScriptedRandom draws({10, 10, 0});
    animate_box_fan();
    ASSERT_EQ(streak_count, 1);
    vertex_z[first] = -1.25;
    vertex_z[first + 1] = -1.375;

    draws.add({0, 0, 0});  // streak 1
    animate_box_fan();
    EXPECT_EQ(draws.used(), 6u);
    EXPECT_EQ(vertex_z[first + 1], -1.5);
    EXPECT_EQ(vertex_z[first], -1.375);

    draws.add({20, 20, 1, 3, 4, 2});  // streak 2, then streak 0 renewed
    animate_box_fan();
    EXPECT_EQ(draws.used(), 12u);
    EXPECT_EQ(streak_count, 3);
    // Streak 2 from the first three draws, at its start.
    EXPECT_EQ(vertex_x[first + 4], 1.0);
    EXPECT_EQ(vertex_y[first + 4], 1.0);
    EXPECT_EQ(vertex_z[first + 4], 0.7);
    EXPECT_EQ(vertex_z[first + 5], 0.7 - 2 / 10.0);
    // Streak 0 from the next three, placed anew at the start and not moved in this frame.
    EXPECT_EQ(vertex_x[first], -0.7);
    EXPECT_EQ(vertex_y[first], -0.6);
    EXPECT_EQ(vertex_z[first], 0.7);
    EXPECT_EQ(vertex_z[first + 1], 0.7 - 3 / 10.0);
    EXPECT_EQ(edge_from[fixed_edge_count], first);
    EXPECT_EQ(edge_to[fixed_edge_count], first + 1);
    EXPECT_EQ(edge_colour[fixed_edge_count], 1);
    // Streak 1 travelled once.
    EXPECT_NEAR(vertex_z[first + 2], 0.7 - 1 / 8.0, 1e-15);
}

TEST_F(BoxFanTest, SpawnPlacesAStreakFromThreeDraws) {
    struct SpawnCase {
        int draws[3];
        double x, y, length;
    };
    const SpawnCase cases[] = {
        {{0, 20, 0}, -1.0, 1.0, 0.1},
        {{31, 52, 5}, 0.0, 0.0, 0.3},
        {{21, 41, 32767}, -1.0, 1.0, 0.2},
        {{17, 3, 9}, 0.7, -0.7, 0.1},
    };
    for (const SpawnCase& spawn : cases) {
        ScriptedRandom draws({spawn.draws[0], spawn.draws[1], spawn.draws[2]});
        spawn_air_streak(60);
        EXPECT_EQ(draws.used(), 3u);
        EXPECT_NEAR(vertex_x[60], spawn.x, 1e-15);
        EXPECT_NEAR(vertex_y[60], spawn.y, 1e-15);
        EXPECT_EQ(vertex_z[60], 0.7);
        EXPECT_EQ(vertex_x[61], vertex_x[60]);
        EXPECT_EQ(vertex_y[61], vertex_y[60]);
        EXPECT_NEAR(vertex_z[60] - vertex_z[61], spawn.length, 1e-15);
    }
}

}  // namespace
