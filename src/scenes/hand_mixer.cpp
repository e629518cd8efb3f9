// Scene kind 5, the hand mixer: a box-shaped motor housing, an L-shaped handle on its -z side
// with a small speed lever on the handle's outer face, and two beaters on shafts on its +z side.
// The beaters turn in opposite directions and interleave without touching; their speed rises
// and falls in a slow cycle, and the lever swings to show it. The edges never change; the
// animator moves the lever's free end and the beaters' points.

#include <cmath>

#include "driver/scene_model.h"
#include "scenes/scene_writing.h"
#include "scenes/scenes.h"

namespace {

// The handle: an L-shaped outline in the y-z plane, extruded from x = -0.1 to x = +0.1.
constexpr int handle_point_count = 12;
constexpr double handle_x[handle_point_count] = {-0.1, -0.1, -0.1, -0.1, -0.1, -0.1,
                                                 0.1,  0.1,  0.1,  0.1,  0.1,  0.1};
constexpr double handle_y[handle_point_count] = {0.6, 0.6, -0.6, 0.2, 0.2, -0.6,
                                                 0.6, 0.6, -0.6, 0.2, 0.2, -0.6};
constexpr double handle_z[handle_point_count] = {-0.5, -0.9, -0.9, -0.5, -0.8, -0.8,
                                                 -0.5, -0.9, -0.9, -0.5, -0.8, -0.8};

// The outline on each side, the two closing strokes on each side, then the four joins of the
// two sides at the corners 1, 4, 2 and 5.
constexpr int handle_edge_count = 16;
constexpr int16_t handle_from[handle_edge_count] = {0, 1, 3, 4, 6, 7, 9, 10,
                                                    0, 6, 2, 8, 1, 4, 2, 5};
constexpr int16_t handle_to[handle_edge_count] = {1, 2, 4, 5,  7, 8,  10, 11,
                                                  3, 9, 5, 11, 7, 10, 8,  11};

// The lever is a 0.1 by 0.1 flap hinged along y = 0.4, z = -0.9; its rectangle closes over link
// entries 0 to 3 with no offset.
constexpr int lever_point_count = 4;
constexpr double lever_hinge_y = 0.4;
constexpr double lever_hinge_z = -0.9;
constexpr double lever_length = 0.1;
constexpr int lever_free_end = 2;

// Each beater is four bars between an inner and an outer disc of four points, with a cross on
// each disc: link entries 8 to 15 over its eight points.
constexpr int beater_count = 2;
constexpr int beater_point_count = 8;
constexpr int first_beater_vertex = 4;
constexpr int first_bar_link = 8;
constexpr double beater_radius = 0.175;
constexpr double beater_centre_y = 0.5;
constexpr double first_beater_x = -0.1125;
constexpr double beater_spacing = 0.225;
constexpr double inner_disc_z = 0.4;
constexpr double beater_length = 0.6;
constexpr double shaft_length = 0.5;

constexpr int16_t lever_colour = 1;
constexpr int16_t beater_colour = 2;
constexpr int16_t body_colour = 3;

void set_edge(int edge, int from, int to, int16_t colour) {
    edge_from[edge] = static_cast<int16_t>(from);
    edge_to[edge] = static_cast<int16_t>(to);
    edge_colour[edge] = colour;
}

}  // namespace

void build_hand_mixer() {
    edge_count = lever_point_count;
    vertex_count = 0;
    scene_animator = animator_hand_mixer;
    colour_count = lever_colour;

    for (int link = 0; link < lever_point_count; ++link) {
        set_edge(link, link_from[link], link_to[link], colour_count);
    }
    // The animator moves the free end (vertices 2 and 3) from the first frame on.
    for (int corner = 0; corner < lever_point_count; ++corner) {
        set_vertex(corner, 0.05 * cube_y[corner], lever_hinge_y, lever_hinge_z);
    }
    vertex_count = lever_point_count;

    colour_count = beater_colour;
    // Only the beaters' edges: their points are the animator's.
    int edge = edge_count;
    edge_count += beater_count * beater_point_count;
    for (int beater = 0; beater < beater_count; ++beater) {
        for (int link = first_bar_link; link < link_count; ++link) {
            set_edge(edge++, vertex_count + link_from[link], vertex_count + link_to[link],
                     colour_count);
        }
        vertex_count += beater_point_count;
    }

    // Each shaft runs from its beater's inner disc back to the housing's front face.
    edge = edge_count;
    edge_count += 2;
    set_edge(edge, vertex_count, vertex_count + 1, colour_count);
    set_edge(edge + 1, vertex_count + 2, vertex_count + 3, colour_count);
    double shaft_x = first_beater_x;
    for (int shaft = 0; shaft < beater_count; ++shaft) {
        set_vertex(vertex_count + 2 * shaft, shaft_x, beater_centre_y, inner_disc_z);
        set_vertex(vertex_count + 2 * shaft + 1, shaft_x, beater_centre_y,
                   inner_disc_z - shaft_length);
        shaft_x += beater_spacing;
    }
    vertex_count += 2 * beater_count;

    colour_count = body_colour;
    // The housing: a box 0.6 wide and 1.4 high, from z = -0.5 to z = -0.1.
    for (int link = 0; link < cube_edge_links; ++link) {
        set_edge(edge_count++, vertex_count + link_from[link], vertex_count + link_to[link],
                 colour_count);
    }
    for (int corner = 0; corner < cube_corner_count; ++corner) {
        set_vertex(vertex_count + corner, 0.3 * cube_x[corner], 0.7 * cube_y[corner],
                   0.2 * cube_z[corner] - 0.3);
    }
    vertex_count += cube_corner_count;

    for (int stroke = 0; stroke < handle_edge_count; ++stroke) {
        set_edge(edge_count++, vertex_count + handle_from[stroke], vertex_count + handle_to[stroke],
                 colour_count);
    }
    for (int point = 0; point < handle_point_count; ++point) {
        set_vertex(vertex_count + point, handle_x[point], handle_y[point], handle_z[point]);
    }
    vertex_count += handle_point_count;

    scene_phase = 0.0;
    spin_angle = 0.0;
}

void animate_hand_mixer() {
    scene_phase += angle_step;
    // From 0 at rest to 2 at full speed, where the beaters turn 14 angle_step a frame.
    const double speed = 1.0 - std::cos(scene_phase);
    spin_angle += speed * angle_step * 7.0;

    // The lever swings from 27 degrees at rest through straight out to 153 at full speed.
    const double lever_angle = (0.7 * speed + 0.3) * half_pi;
    const double free_end_y = lever_hinge_y - lever_length * std::cos(lever_angle);
    const double free_end_z = lever_hinge_z - lever_length * std::sin(lever_angle);
    for (int vertex = lever_free_end; vertex < lever_point_count; ++vertex) {
        vertex_y[vertex] = free_end_y;
        vertex_z[vertex] = free_end_z;
    }

    // The second beater turns the other way, 45 degrees out of step with the first's mirror
    // image, so the bars of the two overlapping beaters pass the middle plane alternately.
    for (int beater = 0; beater < beater_count; ++beater) {
        const double centre_x = beater_spacing * beater + first_beater_x;
        const double turn = beater == 0 ? spin_angle : -spin_angle - quarter_pi;
        const double k = beater_radius * std::cos(turn);
        const double s = beater_radius * std::sin(turn);
        double disc_z = inner_disc_z;
        for (int disc = 0; disc < 2; ++disc) {
            const int first = first_beater_vertex + beater_point_count * beater + 4 * disc;
            set_vertex(first, centre_x + k, beater_centre_y + s, disc_z);
            set_vertex(first + 1, centre_x + s, beater_centre_y - k, disc_z);
            set_vertex(first + 2, centre_x - k, beater_centre_y - s, disc_z);
            set_vertex(first + 3, centre_x - s, beater_centre_y + k, disc_z);
            disc_z += beater_length;
        }
    }
}
