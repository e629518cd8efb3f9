/*
 * Checks the star burst scene, a still set of segments through the origin that lengthen and turn
 * from one to the next while their ends follow a sine wave in z. Scripted draws pick the colours,
 * waves and segments, build_star_burst fills the shared tables, and the tests compare these with
 * the closed form, with one another and, bit for bit, with running sums.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class StarBurstTest : public SceneTest {};

struct BurstCase {
    std::vector<int> draws;  // colours, waves per turn, segments; each beyond its modulus
    int colours;
    double waves_per_turn;
    int segments;
};

// The rows fit draw % 15 + 1 colours, (draw % 9 + 1) / 10 + 1 waves and draw % 9 * 5 + 10
// segments: in the second, 17, 13 and 22 give 3, 1.5 and 30.
const BurstCase burst_cases[] = {
    {{15, 9, 9}, 1, 1.1, 10},
    {{17, 13, 22}, 3, 1.5, 30},
    {{29, 35, 25}, 15, 1.9, 45},
    {{14, 8, 8}, 15, 1.9, 50},  // fills the vertex table
};

TEST_F(StarBurstTest, SegmentsThroughTheCentreInTurningColours) {
    for (const BurstCase& burst : burst_cases) {
        SCOPED_TRACE(::testing::Message() << burst.segments << " segments");
        // Refilled for each row, so that a count or vertex left from the row before can't pass for
        // the builder's own.
        scene_checks::fill_with_stale_scene();
        ScriptedRandom draws(burst.draws);
        build_star_burst();

        const int n = burst.segments;
        EXPECT_EQ(draws.used(), 3u);
        EXPECT_EQ(colour_count, burst.colours);
        EXPECT_EQ(vertex_count, 2 * n);
        EXPECT_EQ(edge_count, n);
        EXPECT_EQ(scene_animator, 0);
        EXPECT_TRUE(scene_checks::scene_is_sound());

        for (int i = 0; i < n; ++i) {
            const int end = 2 * i;
            EXPECT_EQ(edge_from[i], end);
            EXPECT_EQ(edge_to[i], end + 1);
            EXPECT_EQ(edge_colour[i], i % burst.colours + 1);
            // Mirror images through the origin, exactly.
            EXPECT_EQ(vertex_x[end + 1], -vertex_x[end]);
            EXPECT_EQ(vertex_y[end + 1], -vertex_y[end]);
            EXPECT_EQ(vertex_z[end + 1], -vertex_z[end]);
            // The closed form that the running sums follow.
            const double turn = two_pi * i / n;
            const double half_length = 1.5 * i / n;
            EXPECT_NEAR(vertex_x[end], half_length * std::cos(turn), 1e-12);
            EXPECT_NEAR(vertex_y[end], half_length * std::sin(turn), 1e-12);
            EXPECT_NEAR(vertex_z[end], std::sin(burst.waves_per_turn * turn), 1e-12);
        }
        // Segment 0 is a point at the origin, still stored and drawn.
        EXPECT_EQ(vertex_x[0], 0.0);
        EXPECT_EQ(vertex_y[0], 0.0);
        EXPECT_EQ(vertex_z[0], 0.0);
        EXPECT_NEAR(std::hypot(vertex_x[2 * n - 2], vertex_y[2 * n - 2]), 1.5 * (n - 1) / n, 1e-12);
    }
}

TEST_F(StarBurstTest, OppositeSegmentsOfAnEvenBurstShareALine) {
    ScriptedRandom draws({0, 0, 2});  // 20 segments
    build_star_burst();

    // Segments i and i + 10 point half a turn apart, so the cross product of their x and y
    // vanishes, while their half-lengths differ: 0.075 and 0.825 for i = 1. Segment 0 is skipped
    // because it has no direction.
    for (int i = 1; i < 10; ++i) {
        const int a = 2 * i;
        const int b = 2 * (i + 10);
        EXPECT_NEAR(vertex_x[a] * vertex_y[b] - vertex_y[a] * vertex_x[b], 0.0, 1e-12);
        EXPECT_NE(std::hypot(vertex_x[a], vertex_y[a]), std::hypot(vertex_x[b], vertex_y[b]));
    }
}

// Length, wave and direction are running sums; the last bits differ from the closed form.
TEST_F(StarBurstTest, AnglesAndLengthsAreRunningSums) {
    ScriptedRandom draws({0, 6, 8});  // 1.7 waves a turn, 50 segments
    build_star_burst();

    const double step = two_pi / 50;
    const double waves = 7 / 10.0 + 1.0;
    double length = 0.0;
    double wave = 0.0;
    double direction = 0.0;
    int differing_from_closed_form = 0;
    // Each segment uses the sums before they grow, and the arithmetic keeps to this order because
    // the comparisons are exact.
    for (int i = 0; i < 50; ++i) {
        const double half_length = length / 50;
        EXPECT_EQ(vertex_x[2 * i], half_length * std::cos(direction)) << "segment " << i;
        EXPECT_EQ(vertex_y[2 * i], half_length * std::sin(direction)) << "segment " << i;
        EXPECT_EQ(vertex_z[2 * i], std::sin(wave)) << "segment " << i;
        differing_from_closed_form += vertex_z[2 * i] != std::sin(two_pi * waves * i / 50);
        length += 1.5;
        wave += waves * step;
        direction += step;
    }
    // If no value differed, the exact comparisons above could not tell running sums from products.
    EXPECT_GT(differing_from_closed_form, 0);
}

}  // namespace
