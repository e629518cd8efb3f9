#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;
using test_support::ScriptedRandom;

class CubeNestTest : public SceneTest {};

struct NestCase {
    std::vector<int> draws;  // scale, number of cubes, joins; each beyond its modulus
    double scale;
    int cubes;
    bool joined;
    int vertices;
    int edges;
    int colours;
};

// Every draw of a case is used, and a draw beyond the script fails the test.
const NestCase nest_cases[] = {
    {{9, 4}, 1.0, 1, false, 8, 12, 1},          // one cube: no third draw
    {{7, 5, 32766}, 0.8, 2, false, 16, 24, 2},  // an even third draw: no joins
    {{8, 6, 7}, 0.9, 3, true, 24, 44, 4},      {{8, 6, 10}, 0.9, 3, false, 24, 36, 3},
    {{5, 3, 1}, 0.6, 4, true, 32, 56, 5},  // the largest scene
};

TEST_F(CubeNestTest, BuildsConcentricCubesOutermostFirst) {
    for (const NestCase& nest : nest_cases) {
        SCOPED_TRACE(::testing::Message() << nest.cubes << " cubes of scale " << nest.scale);
        scene_checks::fill_with_stale_scene();
        ScriptedRandom draws(nest.draws);
        build_cube_nest();

        EXPECT_EQ(draws.used(), nest.draws.size());
        EXPECT_EQ(vertex_count, nest.vertices);
        EXPECT_EQ(edge_count, nest.edges);
        EXPECT_EQ(colour_count, nest.colours);
        EXPECT_EQ(scene_animator, 0);
        EXPECT_TRUE(scene_checks::scene_is_sound());

        for (int cube = 0; cube < nest.cubes; ++cube) {
            const double half_side = nest.scale * (nest.cubes - cube) / nest.cubes;
            for (int corner = 0; corner < 8; ++corner) {
                const int v = 8 * cube + corner;
                EXPECT_NEAR(vertex_x[v], cube_x[corner] * half_side, 1e-12) << "vertex " << v;
                EXPECT_NEAR(vertex_y[v], cube_y[corner] * half_side, 1e-12) << "vertex " << v;
                EXPECT_NEAR(vertex_z[v], cube_z[corner] * half_side, 1e-12) << "vertex " << v;
            }
            // Twelve edges of this cube alone, in its colour, each along one axis.
            for (int e = 12 * cube; e < 12 * cube + 12; ++e) {
                EXPECT_EQ(edge_from[e], 8 * cube + link_from[e - 12 * cube]) << "edge " << e;
                EXPECT_EQ(edge_to[e], 8 * cube + link_to[e - 12 * cube]) << "edge " << e;
                EXPECT_EQ(edge_colour[e], cube + 1) << "edge " << e;
                const int differing = (vertex_x[edge_from[e]] != vertex_x[edge_to[e]]) +
                                      (vertex_y[edge_from[e]] != vertex_y[edge_to[e]]) +
                                      (vertex_z[edge_from[e]] != vertex_z[edge_to[e]]);
                EXPECT_EQ(differing, 1) << "edge " << e;
            }
        }
        if (nest.joined) {
            const int innermost = 8 * (nest.cubes - 1);
            for (int corner = 0; corner < 8; ++corner) {
                const int e = 12 * nest.cubes + corner;
                EXPECT_EQ(edge_from[e], corner);
                EXPECT_EQ(edge_to[e], innermost + corner);
                EXPECT_EQ(edge_colour[e], nest.cubes + 1);
            }
        }
    }
}

TEST_F(CubeNestTest, ThreeCubesOfScaleNineTenths) {
    ScriptedRandom draws({3, 2, 1});
    build_cube_nest();

    const int corner_zero[] = {0, 8, 16};
    const double half_sides[] = {0.9, 0.6, 0.3};
    for (int cube = 0; cube < 3; ++cube) {
        const int v = corner_zero[cube];
        EXPECT_NEAR(vertex_x[v], -half_sides[cube], 1e-15);
        EXPECT_NEAR(vertex_y[v], -half_sides[cube], 1e-15);
        EXPECT_NEAR(vertex_z[v], half_sides[cube], 1e-15);
    }
    EXPECT_EQ(edge_from[12], 8);
    EXPECT_EQ(edge_to[12], 9);
    EXPECT_EQ(edge_colour[12], 2);
    for (int e = 36; e < 44; ++e) {
        EXPECT_EQ(edge_from[e], e - 36);
        EXPECT_EQ(edge_to[e], e - 20);
        EXPECT_EQ(edge_colour[e], 4);
    }
}

// Each coordinate is ((corner * s) * k) / n. With s = 0.7 and three cubes the outermost cube's
// corners fall a few bits short of 0.7, where s * (k / n) would reach it.
TEST_F(CubeNestTest, ScalesBeforeDividing) {
    ScriptedRandom draws({1, 2, 0});
    build_cube_nest();

    const double scale = 0.7;
    const double expected = ((-1 * scale) * 3) / 3;
    ASSERT_NE(expected, -1 * (scale * (3.0 / 3)));
    EXPECT_EQ(vertex_x[0], expected);
    EXPECT_EQ(vertex_y[0], expected);
    EXPECT_EQ(vertex_z[0], -expected);
}

}  // namespace
