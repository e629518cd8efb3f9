#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class GlobeTest : public SceneTest {};

struct GlobeCase {
    std::vector<int> draws;  // radius, bands, points per ring (bipyramids only)
    double radius;
    int points;
    int vertices;
    int edges;
};

const GlobeCase globe_cases[] = {
    {{5, 0, 20}, 1.1, 3, 5, 9},        // triangular bipyramid
    {{13, 4, 31}, 0.9, 4, 6, 12},      // octahedron
    {{3, 32766, 9}, 0.9, 12, 14, 36},  // the most points a ring
    {{19, 1}, 1.5, 6, 20, 42},         // three rings: only two draws
    {{0, 32767}, 0.6, 6, 20, 42},
};

TEST_F(GlobeTest, BuildsRingsAndPolesOnTheSphere) {
    for (const GlobeCase& globe : globe_cases) {
        SCOPED_TRACE(::testing::Message()
                     << globe.vertices << " vertices, radius " << globe.radius);
        scene_checks::fill_with_stale_scene();
        ScriptedRandom draws(globe.draws);
        build_globe();

        EXPECT_EQ(draws.used(), globe.draws.size());
        EXPECT_EQ(vertex_count, globe.vertices);
        EXPECT_EQ(edge_count, globe.edges);
        EXPECT_EQ(colour_count, 1);
        EXPECT_EQ(scene_animator, 0);
        EXPECT_TRUE(scene_checks::scene_is_sound());

        for (int v = 0; v < vertex_count; ++v) {
            EXPECT_NEAR(std::hypot(vertex_x[v], vertex_y[v], vertex_z[v]), globe.radius, 1e-12)
                << "vertex " << v;
        }
        // Every ring's polygon is regular: its sides are all as long as the first.
        const double side = std::hypot(vertex_x[1] - vertex_x[0], vertex_y[1] - vertex_y[0]);
        for (int e = 0; e < globe.points; ++e) {
            EXPECT_NEAR(std::hypot(vertex_x[edge_to[e]] - vertex_x[edge_from[e]],
                                   vertex_y[edge_to[e]] - vertex_y[edge_from[e]]),
                        side, 1e-12);
        }
        // The ring's first point lies at azimuth 0, on the +x side in the plane y = 0.
        EXPECT_GT(vertex_x[0], 0.0);
        EXPECT_NEAR(vertex_y[0], 0.0, 1e-15);
        const int south = vertex_count - 2;
        EXPECT_EQ(vertex_z[south], -globe.radius);
        EXPECT_EQ(vertex_z[south + 1], globe.radius);
    }
}

TEST_F(GlobeTest, FourPointsMakeARegularOctahedron) {
    ScriptedRandom draws({4, 2, 1});
    build_globe();

    const double expected[6][3] = {{1, 0, 0},  {0, 1, 0},  {-1, 0, 0},
                                   {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int v = 0; v < 6; ++v) {
        EXPECT_NEAR(vertex_x[v], expected[v][0], 1e-15) << "vertex " << v;
        EXPECT_NEAR(vertex_y[v], expected[v][1], 1e-15) << "vertex " << v;
        EXPECT_NEAR(vertex_z[v], expected[v][2], 1e-15) << "vertex " << v;
    }
    const int expected_edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 0}, {4, 1},
                                       {4, 2}, {4, 3}, {5, 0}, {5, 1}, {5, 2}, {5, 3}};
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(edge_from[e], expected_edges[e][0]) << "edge " << e;
        EXPECT_EQ(edge_to[e], expected_edges[e][1]) << "edge " << e;
        EXPECT_EQ(edge_colour[e], 1) << "edge " << e;
    }
}

TEST_F(GlobeTest, ThreeRingsAreJoinedAlongMeridiansAndCapped) {
    ScriptedRandom draws({4, 1});
    build_globe();

    // Rings at 45, 90 and 135 degrees from the +z pole.
    const double ring_z[] = {std::sqrt(0.5), 0.0, -std::sqrt(0.5)};
    for (int v = 0; v < 18; ++v) {
        EXPECT_NEAR(vertex_z[v], ring_z[v / 6], 1e-15) << "vertex " << v;
    }
    EXPECT_EQ(vertex_z[18], -1.0);
    EXPECT_EQ(vertex_z[19], 1.0);

    struct Run {
        int first_edge, from, to, step_from, step_to;
    };
    // Each run is six edges whose ends advance by the given steps.
    const Run runs[] = {
        {12, 6, 0, 1, 1},    // meridians from ring 2 to ring 1
        {24, 12, 6, 1, 1},   // meridians from ring 3 to ring 2
        {30, 18, 12, 0, 1},  // spokes of the -z pole to ring 3
        {36, 19, 0, 0, 1},   // spokes of the +z pole to ring 1
    };
    for (const Run& run : runs) {
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(edge_from[run.first_edge + j], run.from + run.step_from * j);
            EXPECT_EQ(edge_to[run.first_edge + j], run.to + run.step_to * j);
        }
    }
    // The polygons: ring 1 first, ring 2 after it, ring 3 after the first meridians.
    const int polygon_edges[] = {0, 6, 18};
    for (int ring = 0; ring < 3; ++ring) {
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(edge_from[polygon_edges[ring] + j], 6 * ring + j);
            EXPECT_EQ(edge_to[polygon_edges[ring] + j], 6 * ring + (j + 1) % 6);
        }
    }
}

// The azimuth is a running sum of 2 pi / p, not j times it; with twelve points the two differ
// in the last bits from the seventh point on.
TEST_F(GlobeTest, AzimuthIsARunningSum) {
    ScriptedRandom draws({3, 0, 9});
    build_globe();

    const double radius = 0.9;
    const double step = two_pi / 12;
    double azimuth = 0.0;
    for (int j = 0; j < 7; ++j) {
        azimuth += step;
    }
    ASSERT_NE(std::cos(azimuth), std::cos(7 * step));
    const double sin_polar = std::sin(pi / 2);
    EXPECT_EQ(vertex_x[7], std::cos(azimuth) * sin_polar * radius);
    EXPECT_EQ(vertex_y[7], std::sin(azimuth) * sin_polar * radius);
}

}  // namespace
