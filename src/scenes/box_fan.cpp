// Scene kind 6, the box fan: a rotor of three to five pitched blades on a small hub, in a square
// box frame with a grille of seven bars across its -z face, and air streaks: short segments that
// appear on the +z side, travel along -z through the fan and are placed anew behind the grille.
// The rotor's speed rises and falls in a cycle; the streaks travel in proportion to it, and their
// number follows it, up to 20. The animator turns the rotor and adds, moves, renews and drops
// streaks, so it changes both counts.

#include <cmath>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "scenes/scene_writing.h"
#include "scenes/scenes.h"

int16_t blade_count;
int16_t first_streak_vertex;
int16_t streak_count;

namespace {

constexpr double hub_radius_divisor = 10.0;
constexpr double blade_tip_z = 0.3;

constexpr double frame_half_width = 1.2;
constexpr double frame_half_depth = 0.5;

// Seven bars 0.3 apart across the frame's -z face.
constexpr int grille_bar_count = 7;
constexpr double first_grille_y = -0.9;
constexpr double grille_spacing = 0.3;

constexpr int max_streaks = 20;
constexpr double streak_start_z = 0.7;
// A streak is placed anew once its leading end has passed this, well behind the grille.
constexpr double streak_end_z = -1.5;

constexpr int16_t blade_colour = 1;
constexpr int16_t frame_colour = 2;

// A random multiple of 0.1 from -1.0 to 1.0.
double random_streak_offset() {
    return (random_number() % 21 - 10) / 10.0;
}

}  // namespace

void build_box_fan() {
    blade_count = static_cast<int16_t>(random_number() % 3 + 3);
    const int blades = blade_count;
    edge_count = 0;
    vertex_count = 0;
    scene_animator = animator_box_fan;
    colour_count = blade_colour;

    // Each blade runs from one side of the hub polygon out to its two tip corners.
    for (int blade = 0; blade < blades; ++blade) {
        const int next = (blade + 1) % blades;
        const int tip = blades + 2 * blade;
        append_edge(blade, next, colour_count);
        append_edge(next, tip + 1, colour_count);
        append_edge(tip + 1, tip, colour_count);
        append_edge(tip, blade, colour_count);
    }
    // Only the depths: the animator writes x and y of the rotor before the first projection.
    for (int hub = 0; hub < blades; ++hub) {
        vertex_z[hub] = 0.0;
    }
    vertex_count = static_cast<int16_t>(blades);
    for (int blade = 0; blade < blades; ++blade) {
        vertex_z[blades + 2 * blade] = -blade_tip_z;
        vertex_z[blades + 2 * blade + 1] = blade_tip_z;
    }
    vertex_count = static_cast<int16_t>(3 * blades);

    colour_count = frame_colour;
    const int frame = vertex_count;
    for (int link = 0; link < cube_edge_links; ++link) {
        append_edge(frame + link_from[link], frame + link_to[link], colour_count);
    }
    for (int corner = 0; corner < cube_corner_count; ++corner) {
        set_vertex(frame + corner, frame_half_width * cube_x[corner],
                   frame_half_width * cube_y[corner], frame_half_depth * cube_z[corner]);
    }
    vertex_count += cube_corner_count;

    double bar_y = first_grille_y;
    for (int bar = 0; bar < grille_bar_count; ++bar) {
        set_vertex(vertex_count, -frame_half_width, bar_y, -frame_half_depth);
        set_vertex(vertex_count + 1, frame_half_width, bar_y, -frame_half_depth);
        append_edge(vertex_count, vertex_count + 1, colour_count);
        vertex_count += 2;
        bar_y += grille_spacing;
    }

    fixed_edge_count = edge_count;
    first_streak_vertex = vertex_count;

    // The streaks take their colours from 1 to this, 3 to 15.
    colour_count += static_cast<int16_t>(random_number() % (15 - colour_count) + 1);

    scene_phase = 0.0;
    spin_angle = 0.0;
}

void animate_box_fan() {
    scene_phase += angle_step;

    // Speed from 0, while |sin| is at most 0.25, to 1, once it is 0.75 or more.
    double limited = 2.0 * std::fabs(std::sin(scene_phase));
    if (limited > 1.5) {
        limited = 1.5;
    }
    if (limited <= 0.5) {
        limited = 0.5;
    }
    const double speed = limited - 0.5;

    spin_angle += speed * angle_step * 15.0;

    const int blades = blade_count;
    const double hub_step = two_pi / blades;
    double angle = spin_angle;
    for (int hub = 0; hub < blades; ++hub) {
        vertex_x[hub] = std::cos(angle) / hub_radius_divisor;
        vertex_y[hub] = std::sin(angle) / hub_radius_divisor;
        angle += hub_step;
    }

    // Each blade's sector of the hub is split in thirds; its tip spans the middle third, the
    // first corner at z = -0.3 and the second at +0.3, which gives the blade its pitch.
    const double third = two_pi / blades / 3;
    angle = spin_angle;
    for (int blade = 0; blade < blades; ++blade) {
        const int tip = blades + 2 * blade;
        angle += third;
        vertex_x[tip] = std::cos(angle);
        vertex_y[tip] = std::sin(angle);
        angle += third;
        vertex_x[tip + 1] = std::cos(angle);
        vertex_y[tip + 1] = std::sin(angle);
        angle += third;
    }

    // The number of streaks follows the speed: up by one a frame at most, down at once.
    const int target = static_cast<int>(speed * max_streaks);
    int streaks;
    if (target > streak_count) {
        streaks = streak_count + 1;
        const int added = streak_count;
        const int first = first_streak_vertex + 2 * added;
        edge_from[fixed_edge_count + added] = static_cast<int16_t>(first);
        edge_to[fixed_edge_count + added] = static_cast<int16_t>(first + 1);
        edge_colour[fixed_edge_count + added] =
            static_cast<int16_t>((streaks + 2) % colour_count + 1);
        spawn_air_streak(static_cast<int16_t>(first));
    } else {
        streaks = target;
    }

    // Only the streaks of the last frame travel (vertex_count is still its value), so a streak
    // added just now first moves in the next frame. Streaks dropped just now travel too, and may
    // be renewed, which draws their numbers before they vanish.
    const double travel = speed * angle_step * 4.0;
    for (int q = first_streak_vertex; q < vertex_count; q += 2) {
        vertex_z[q] -= travel;
        vertex_z[q + 1] -= travel;
        if (vertex_z[q + 1] < streak_end_z) {
            spawn_air_streak(static_cast<int16_t>(q));
        }
    }

    edge_count = static_cast<int16_t>(fixed_edge_count + streaks);
    vertex_count = static_cast<int16_t>(first_streak_vertex + 2 * streaks);
    streak_count = static_cast<int16_t>(streaks);
}

void spawn_air_streak(int16_t q) {
    const double x = random_streak_offset();
    const double y = random_streak_offset();
    set_vertex(q, x, y, streak_start_z);
    // 0.1, 0.2 or 0.3 long, parallel to the z axis.
    set_vertex(q + 1, x, y, streak_start_z - (random_number() % 3 + 1) / 10.0);
}
