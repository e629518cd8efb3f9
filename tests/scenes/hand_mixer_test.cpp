/*
 * Pins down the geometry and motion of the hand mixer scene. The fixture builds the mixer over
 * stale tables, and the tests then read the shared vertex and edge tables as built, or set
 * scene_phase, spin_angle and angle_step and call animate_hand_mixer to see what a frame rewrites.
 * The phase sets both the speed of the beaters and the swing of the lever, while spin_angle
 * carries the turn from frame to frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class HandMixerTest : public SceneTest {
  protected:
    void SetUp() override {
        // The base resets the program and fills the tables with stale values, so it has to run
        // before the build; afterwards it would wipe out the mixer.
        SceneTest::SetUp();
        ScriptedRandom no_draws;
        build_hand_mixer();
        angle_step = degree;
    }

    // The lever's swing from the hinge: 90 degrees is straight out along -z, less leans to -y.
    static double lever_degrees() {
        // Vertex 2 is a free corner of the lever, and 0.4 and -0.9 are the hinge's y and z. Both
        // offsets are negated, so a corner at y 0.4, z -1.0 gives atan2(0.1, 0), 90 degrees, and
        // one swung above the hinge gives more than 90.
        return std::atan2(-(vertex_z[2] + 0.9), -(vertex_y[2] - 0.4)) * 180.0 / std::numbers::pi;
    }
};

// The centres lie 0.225 apart and each beater reaches 0.175 from its own, so the two circles
// overlap.
constexpr double first_beater_x = -0.1125;
constexpr double second_beater_x = 0.1125;

TEST_F(HandMixerTest, BuildsLeverBeatersShaftsHousingAndHandle) {
    // Lever 4, beaters 16, shafts 4, housing 8 and handle 12 make 44 vertices; 4, 16, 2, 12 and 16
    // edges in the same order make 50.
    EXPECT_EQ(vertex_count, 44);
    EXPECT_EQ(edge_count, 50);
    EXPECT_EQ(colour_count, 3);
    EXPECT_EQ(scene_animator, 3);
    EXPECT_EQ(scene_phase, 0.0);
    EXPECT_EQ(spin_angle, 0.0);

    struct EdgeRow {
        int edge, from, to, colour;
    };
    const EdgeRow rows[] = {
        {0, 0, 1, 1},    {3, 3, 0, 1},                                       // lever
        {4, 4, 8, 2},    {7, 7, 11, 2},   {8, 4, 6, 2},    {11, 9, 11, 2},   // first beater
        {12, 12, 16, 2}, {16, 12, 14, 2}, {19, 17, 19, 2},                   // second beater
        {20, 20, 21, 2}, {21, 22, 23, 2},                                    // shafts
        {22, 24, 25, 3}, {33, 27, 31, 3},                                    // housing
        {34, 32, 33, 3}, {42, 32, 35, 3}, {46, 33, 39, 3}, {49, 37, 43, 3},  // handle
    };
    for (const EdgeRow& row : rows) {
        EXPECT_EQ(edge_from[row.edge], row.from) << "edge " << row.edge;
        EXPECT_EQ(edge_to[row.edge], row.to) << "edge " << row.edge;
        EXPECT_EQ(edge_colour[row.edge], row.colour) << "edge " << row.edge;
    }
    // The handle is an extruded outline: every one of its edges runs along one axis.
    for (int e = 34; e < 50; ++e) {
        // The comparisons are exact, so the corners an edge joins must share two coordinates to
        // the last bit; an edge of no length would count 0 and fail too.
        const int differing = (vertex_x[edge_from[e]] != vertex_x[edge_to[e]]) +
                              (vertex_y[edge_from[e]] != vertex_y[edge_to[e]]) +
                              (vertex_z[edge_from[e]] != vertex_z[edge_to[e]]);
        EXPECT_EQ(differing, 1) << "edge " << e;
    }

    struct VertexRow {
        int vertex;
        double x, y, z;
    };
    const VertexRow vertices[] = {
        {0, -0.05, 0.4, -0.9},           {1, 0.05, 0.4, -0.9},             // lever hinge
        {20, first_beater_x, 0.5, 0.4},  {21, first_beater_x, 0.5, -0.1},  // shafts
        {22, second_beater_x, 0.5, 0.4}, {23, second_beater_x, 0.5, -0.1},
        {24, -0.3, -0.7, -0.1},          {30, 0.3, 0.7, -0.5},  // housing
        {32, -0.1, 0.6, -0.5},           {34, -0.1, -0.6, -0.9},
        {43, 0.1, -0.6, -0.8},  // handle
    };
    for (const VertexRow& row : vertices) {
        EXPECT_NEAR(vertex_x[row.vertex], row.x, 1e-15) << "vertex " << row.vertex;
        EXPECT_NEAR(vertex_y[row.vertex], row.y, 1e-15) << "vertex " << row.vertex;
        EXPECT_NEAR(vertex_z[row.vertex], row.z, 1e-15) << "vertex " << row.vertex;
    }
}

TEST_F(HandMixerTest, FirstFrameBarelyMovesAndTheLeverRests) {
    animate_hand_mixer();

    EXPECT_EQ(scene_phase, degree);
    EXPECT_GT(spin_angle, 0.0);
    // The speeds tabled below fit 7 (1 - cos phase). At one degree that is about 0.00107, which
    // times a step of 0.01745 radians gives about 1.9e-5, just under the bound.
    EXPECT_LT(spin_angle, 2e-5);
    EXPECT_NEAR(lever_degrees(), 27.0, 0.01);
    EXPECT_TRUE(scene_checks::scene_is_sound());
}

struct SpeedCase {
    double phase;  // scene_phase once the frame has advanced it
    double spin_per_step;
    double lever;
};

// The lever's values fit 90 - 63 cos(phase). The last row lies in the second half of the cycle and
// repeats the second, as speed and lever fall back the way they rose.
const SpeedCase speed_cases[] = {
    {0.0, 0.0, 27.0},                   // at rest
    {std::numbers::pi / 2, 7.0, 90.0},  // straight out
    {std::numbers::pi, 14.0, 153.0},    // full speed
    {3 * std::numbers::pi / 2, 7.0, 90.0},
};

TEST_F(HandMixerTest, SpeedAndLeverFollowThePhase) {
    for (const SpeedCase& speed : speed_cases) {
        SCOPED_TRACE(::testing::Message() << "phase " << speed.phase);
        angle_step = max_step;
        // The animator adds angle_step before it uses the phase, so starting one step short makes
        // the frame run at exactly the phase in the table.
        scene_phase = speed.phase - angle_step;
        spin_angle = 1.0;
        animate_hand_mixer();

        EXPECT_NEAR(spin_angle - 1.0, speed.spin_per_step * angle_step, 1e-12);
        EXPECT_NEAR(lever_degrees(), speed.lever, 1e-9);
        EXPECT_NEAR(std::hypot(vertex_y[2] - 0.4, vertex_z[2] + 0.9), 0.1, 1e-12);
        // The free end moves as one edge: both corners alike, their x unchanged.
        EXPECT_EQ(vertex_y[3], vertex_y[2]);
        EXPECT_EQ(vertex_z[3], vertex_z[2]);
        EXPECT_NEAR(vertex_x[2], 0.05, 1e-15);
        EXPECT_NEAR(vertex_x[3], -0.05, 1e-15);
    }
}

// At rest the first beater's inner points lie at angles 0, -90, -180 and -270 degrees around
// its centre, the second's 45 degrees further round.
TEST_F(HandMixerTest, BeatersStartSquareAndOutOfStep) {
    scene_phase = -angle_step;  // this frame's speed is 0, so spin_angle stays 0
    animate_hand_mixer();
    ASSERT_EQ(spin_angle, 0.0);

    const double r = 0.175;
    const double expected[4][2] = {{first_beater_x + r, 0.5},
                                   {first_beater_x, 0.5 - r},
                                   {first_beater_x - r, 0.5},
                                   {first_beater_x, 0.5 + r}};
    for (int disc = 0; disc < 2; ++disc) {
        for (int p = 0; p < 4; ++p) {
            // Vertices 4 to 7 are the inner points at z 0.4 and 8 to 11 the outer ones at z 1.0,
            // at the same four angles.
            const int v = 4 + 4 * disc + p;
            EXPECT_NEAR(vertex_x[v], expected[p][0], 1e-15) << "vertex " << v;
            EXPECT_NEAR(vertex_y[v], expected[p][1], 1e-15) << "vertex " << v;
            EXPECT_NEAR(vertex_z[v], disc == 0 ? 0.4 : 1.0, 1e-15) << "vertex " << v;
        }
    }
    const double diagonal = r * std::sqrt(0.5);
    EXPECT_NEAR(vertex_x[12], second_beater_x + diagonal, 1e-15);
    EXPECT_NEAR(vertex_y[12], 0.5 - diagonal, 1e-15);
    EXPECT_NEAR(vertex_z[12], 0.4, 1e-15);
    EXPECT_TRUE(scene_checks::scene_is_sound());
}

// Over a run of frames the two beaters turn by equal amounts in opposite directions, each point
// staying on its circle, and no edge changes.
TEST_F(HandMixerTest, BeatersTurnOppositeWaysAndEdgesStay) {
    int16_t from[50], to[50], colour[50];
    for (int e = 0; e < 50; ++e) {
        from[e] = edge_from[e];
        to[e] = edge_to[e];
        colour[e] = edge_colour[e];
    }
    angle_step = max_step;
    for (int frame = 0; frame < 200; ++frame) {
        animate_hand_mixer();
        const double first = std::atan2(vertex_y[4] - 0.5, vertex_x[4] - first_beater_x);
        const double second = std::atan2(vertex_y[12] - 0.5, vertex_x[12] - second_beater_x);
        // remainder folds the difference into -pi to pi, so neither full turns in spin_angle nor
        // the jump of atan2 at pi counts. The second beater's angle is -spin_angle - pi/4, which
        // is why the sum below has to vanish.
        EXPECT_NEAR(std::remainder(first - spin_angle, 2 * std::numbers::pi), 0.0, 1e-9);
        EXPECT_NEAR(
            std::remainder(second + spin_angle + std::numbers::pi / 4, 2 * std::numbers::pi), 0.0,
            1e-9);
        for (int v = 4; v < 20; ++v) {
            const double centre_x = v < 12 ? first_beater_x : second_beater_x;
            ASSERT_NEAR(std::hypot(vertex_x[v] - centre_x, vertex_y[v] - 0.5), 0.175, 1e-12)
                << "vertex " << v << " in frame " << frame;
        }
        ASSERT_TRUE(scene_checks::scene_is_sound()) << "frame " << frame;
    }
    for (int e = 0; e < 50; ++e) {
        EXPECT_EQ(edge_from[e], from[e]);
        EXPECT_EQ(edge_to[e], to[e]);
        EXPECT_EQ(edge_colour[e], colour[e]);
    }
    EXPECT_EQ(vertex_count, 44);
    EXPECT_EQ(edge_count, 50);
}

}  // namespace
