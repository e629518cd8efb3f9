// Scene kind 1, the faceted globe: latitude rings of equally spaced points on a sphere, joined
// along meridians and capped by two poles, all in colour 1. Half of the globes have a single
// ring on the equator, a bipyramid over a 3- to 12-gon (with 4 sides, a regular octahedron);
// the others have three hexagonal rings at 45, 90 and 135 degrees from the +z pole.

#include <cmath>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "scenes/scene_writing.h"
#include "scenes/scenes.h"

namespace {

// The whole globe is drawn in one colour.
constexpr int16_t globe_colour = 1;

}  // namespace

void build_globe() {
    const double radius = (random_number() % 10 + 6) / 10.0;
    const int bands = (random_number() % 2) * 2 + 2;
    // Only the bipyramid varies its polygon; the three-ring globe is always hexagonal.
    const int points = bands == 2 ? random_number() % 10 + 3 : 6;

    colour_count = globe_colour;
    edge_count = 0;
    vertex_count = 0;
    scene_animator = animator_none;

    const double ring_step = pi / bands;
    const double point_step = two_pi / points;

    // Both angles are running sums, as in the original, rather than products of the index.
    double polar = ring_step;
    for (int ring = 1; ring < bands; ++ring) {
        const int first = vertex_count;
        for (int j = 0; j < points; ++j) {
            append_edge(first + j, first + (j + 1) % points, globe_colour);
        }
        if (ring > 1) {
            for (int j = 0; j < points; ++j) {
                append_edge(first + j, first + j - points, globe_colour);
            }
        }
        const double z = std::cos(polar) * radius;
        double azimuth = 0.0;
        for (int j = 0; j < points; ++j) {
            append_vertex(std::cos(azimuth) * std::sin(polar) * radius,
                          std::sin(azimuth) * std::sin(polar) * radius, z);
            azimuth += point_step;
        }
        polar += ring_step;
    }

    // The -z pole joins the last ring, the +z pole the first.
    const int south = vertex_count;
    for (int j = 0; j < points; ++j) {
        append_edge(south, south - points + j, globe_colour);
    }
    append_vertex(0.0, 0.0, -radius);

    const int north = vertex_count;
    for (int j = 0; j < points; ++j) {
        append_edge(north, j, globe_colour);
    }
    append_vertex(0.0, 0.0, radius);
}
