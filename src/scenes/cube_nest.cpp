// Scene kind 0, nested cubes: one to four concentric copies of the unit cube, outermost first,
// each in a colour of its own, with equally spaced sizes down to 1/n of the largest. Half of the
// nests with more than one cube are also joined corner to corner, outermost to innermost, in one
// more colour. Nothing moves but the rotation.

#include "driver/random.h"
#include "driver/scene_model.h"
#include "scenes/scenes.h"

namespace {

constexpr int edges_per_cube = cube_edge_links;
constexpr int join_count = cube_corner_count;

}  // namespace

void build_cube_nest() {
    const double scale = (random_number() % 5 + 6) / 10.0;
    const int16_t cubes = static_cast<int16_t>(random_number() % 4 + 1);

    colour_count = 0;
    edge_count = 0;
    vertex_count = 0;
    scene_animator = animator_none;
    edge_count = static_cast<int16_t>(edges_per_cube * cubes);

    for (int cube = 0; cube < cubes; ++cube) {
        const int size_steps = cubes - cube;
        ++colour_count;
        for (int link = 0; link < edges_per_cube; ++link) {
            const int edge = edges_per_cube * cube + link;
            edge_from[edge] = static_cast<int16_t>(vertex_count + link_from[link]);
            edge_to[edge] = static_cast<int16_t>(vertex_count + link_to[link]);
            edge_colour[edge] = static_cast<int16_t>(cube + 1);
        }
        // Scaled before dividing, ((corner * scale) * k) / n, as the original evaluated it: the
        // last bit of each coordinate depends on that order.
        for (int corner = 0; corner < cube_corner_count; ++corner) {
            const int vertex = vertex_count + corner;
            vertex_x[vertex] = cube_x[corner] * scale * size_steps / cubes;
            vertex_y[vertex] = cube_y[corner] * scale * size_steps / cubes;
            vertex_z[vertex] = cube_z[corner] * scale * size_steps / cubes;
        }
        vertex_count += cube_corner_count;
    }

    // A single cube has nothing to join, and then no third number is drawn.
    if (cubes > 1 && random_number() % 2 != 0) {
        ++colour_count;
        const int innermost = cube_corner_count * (cubes - 1);
        for (int corner = 0; corner < join_count; ++corner) {
            edge_from[edge_count + corner] = static_cast<int16_t>(corner);
            edge_to[edge_count + corner] = static_cast<int16_t>(innermost + corner);
            edge_colour[edge_count + corner] = colour_count;
        }
        edge_count += join_count;
    }
}
