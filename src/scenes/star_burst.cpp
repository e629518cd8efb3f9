// Scene kind 4, the star burst: 10 to 50 segments through the centre, each joining a point to
// its mirror image through the origin. Segment i points at i / n of a full turn in the x-y plane,
// its half-length grows evenly from 0 to nearly 1.5, so that the ends trace a double spiral, and
// the ends rise and fall in z along a sine of 1.1 to 1.9 waves a turn. The segments take the
// scene's colours in turn.

#include <cmath>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "scenes/scenes.h"

namespace {

// The half-length grows by this over n segments, so the last one stays short of it.
constexpr double length_span = 1.5;

}  // namespace

void build_star_burst() {
    colour_count = static_cast<int16_t>(random_number() % 15 + 1);
    edge_count = 0;
    vertex_count = 0;
    scene_animator = animator_none;

    const double waves_per_turn = (random_number() % 9 + 1) / 10.0 + 1.0;
    const int16_t segments = static_cast<int16_t>((random_number() % 9) * 5 + 10);

    const double turn_step = two_pi / segments;
    edge_count = segments;

    // Three running sums, as in the original; closed forms of the index differ in the last bits.
    double length_sum = 0.0;
    double wave = 0.0;
    double direction = 0.0;
    for (int i = 0; i < segments; ++i) {
        const int end = 2 * i;
        edge_from[i] = static_cast<int16_t>(end);
        edge_to[i] = static_cast<int16_t>(end + 1);
        edge_colour[i] = static_cast<int16_t>(i % colour_count + 1);

        const double half_length = length_sum / segments;
        vertex_x[end] = half_length * std::cos(direction);
        vertex_y[end] = half_length * std::sin(direction);
        vertex_z[end] = std::sin(wave);
        vertex_x[end + 1] = -vertex_x[end];
        vertex_y[end + 1] = -vertex_y[end];
        vertex_z[end + 1] = -vertex_z[end];

        length_sum += length_span;
        wave += waves_per_turn * turn_step;
        direction += turn_step;
    }
    vertex_count = static_cast<int16_t>(2 * segments);
}
