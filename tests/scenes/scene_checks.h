// Shared by the scene tests: a fixture that starts every test from a fresh program whose scene
// tables still hold a larger, stale scene, and the promises every builder and animator keeps.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "scenes/scenes.h"
#include "support/program_state.h"

namespace scene_checks {

// Stale values no scene would leave: a builder that forgets to write a count, a vertex or an
// edge leaves one of these in place, and the checks below see it.
inline void fill_with_stale_scene() {
    for (int i = 0; i < max_vertices; ++i) {
        vertex_x[i] = vertex_y[i] = vertex_z[i] = 9.0;
    }
    for (int i = 0; i < max_edges; ++i) {
        edge_from[i] = edge_to[i] = 99;
        edge_colour[i] = 14;
    }
    vertex_count = edge_count = max_vertices;
    fixed_edge_count = 77;
    colour_count = 15;
    scene_animator = 4;
    scene_phase = spin_angle = 5.0;
    // As an earlier showing of the box fan may leave them.
    blade_count = 5;
    first_streak_vertex = 37;
    streak_count = 20;
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::reset_program_state();
        fill_with_stale_scene();
    }
    void TearDown() override { set_random_source({}); }
};

// What the frame step relies on: counts within the tables, edges between vertices in use, in the
// scene's own colours, and every vertex within 4 units of the origin so that the perspective
// divisor stays positive.
inline ::testing::AssertionResult scene_is_sound() {
    if (vertex_count < 1 || vertex_count > max_vertices) {
        return ::testing::AssertionFailure() << "vertex_count " << vertex_count;
    }
    if (edge_count < 0 || edge_count > max_edges) {
        return ::testing::AssertionFailure() << "edge_count " << edge_count;
    }
    if (colour_count < 1 || colour_count > 15) {
        return ::testing::AssertionFailure() << "colour_count " << colour_count;
    }
    for (int e = 0; e < edge_count; ++e) {
        if (edge_from[e] < 0 || edge_from[e] >= vertex_count || edge_to[e] < 0 ||
            edge_to[e] >= vertex_count) {
            return ::testing::AssertionFailure()
                   << "edge " << e << " joins " << edge_from[e] << " to " << edge_to[e] << " of "
                   << vertex_count << " vertices";
        }
        if (edge_colour[e] < 1 || edge_colour[e] > colour_count) {
            return ::testing::AssertionFailure()
                   << "edge " << e << " has colour " << edge_colour[e] << " of " << colour_count;
        }
    }
    for (int v = 0; v < vertex_count; ++v) {
        const double distance = std::sqrt(vertex_x[v] * vertex_x[v] + vertex_y[v] * vertex_y[v] +
                                          vertex_z[v] * vertex_z[v]);
        if (!(distance <= 4.0)) {
            return ::testing::AssertionFailure() << "vertex " << v << " at (" << vertex_x[v] << ", "
                                                 << vertex_y[v] << ", " << vertex_z[v] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The first tick of the BIOS clock whose time lies in the given second of the day.
inline int32_t first_tick_of(int hours, int minutes, int seconds) {
    const double second_of_day = hours * 3600.0 + minutes * 60.0 + seconds;
    return static_cast<int32_t>(std::ceil(second_of_day * 1193180.0 / 65536.0));
}

}  // namespace scene_checks
