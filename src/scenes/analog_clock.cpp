// Scene kind 3, the analog clock: a dial with the numerals 12, 3, 6 and 9 drawn as strokes, a
// flat square box around it, and hour, minute and second hands that follow the time of day
// smoothly. Every edge is made once by the builder; the animator only moves the hands' points
// in the dial's plane.

#include <cmath>

#include "driver/scene_model.h"
#include "scenes/scene_writing.h"
#include "scenes/scenes.h"

namespace {

// The numerals' points in the dial plane, each numeral centred 1.1 from the centre: 12 on +y,
// 3 on +x, 6 on -y, 9 on -x; each digit 0.08 wide and 0.12 tall.
constexpr int dial_point_count = 26;
constexpr double dial_x[dial_point_count] = {
    -0.06, -0.06, -0.02, 0.06,  0.06,  -0.02, -0.02, 0.06,  // 12
    1.06,  1.14,  1.06,  1.14,  1.06,  1.14,                // 3
    0.04,  -0.04, -0.04, 0.04,  0.04,  -0.04,               // 6
    -1.14, -1.06, -1.06, -1.14, -1.14, -1.06,               // 9
};
constexpr double dial_y[dial_point_count] = {
    1.16,  1.04,  1.16,  1.16,  1.1,   1.1,   1.04, 1.04,  // 12
    0.06,  0.06,  0.0,   0.0,   -0.06, -0.06,              // 3
    -1.04, -1.04, -1.16, -1.16, -1.1,  -1.1,               // 6
    -0.06, -0.06, 0.06,  0.06,  0.0,   0.0,                // 9
};

constexpr int dial_stroke_count = 20;
constexpr int16_t dial_from[dial_stroke_count] = {0,  2,  3,  4,  5,  6,  8,  10, 12, 9,
                                                  14, 15, 16, 17, 18, 20, 21, 22, 23, 24};
constexpr int16_t dial_to[dial_stroke_count] = {1,  3,  4,  5,  6,  7,  9,  11, 13, 13,
                                                15, 16, 17, 18, 19, 21, 22, 23, 24, 25};

// Vertices 0 to 3 outline the hour hand and 4 to 7 the minute hand; 8 and 9 are the second
// hand's tip and inner end, 10 the centre. Each hand has its own layer along z, 0.03 apart, so
// the hands cross without touching.
constexpr int hand_point_count = 10;
constexpr int hand_points_per_layer = 4;
constexpr double hand_layer_depth = -0.03;
constexpr int second_tip = 8;
constexpr int second_inner_end = 9;
constexpr int centre = 10;
constexpr int first_dial_vertex = 11;
constexpr int box_first_vertex = first_dial_vertex + dial_point_count;
constexpr int hand_outline_links = 8;

constexpr int16_t second_hand_colour = 1;
constexpr int16_t minute_hand_colour = 2;
constexpr int16_t hour_hand_colour = 3;
constexpr int16_t numeral_colour = 4;
constexpr int16_t box_colour = 5;

// Angles are measured from +x toward +y, so a clock turning clockwise has falling angles.
void place_hand_point(int vertex, double radius, double angle) {
    vertex_x[vertex] = radius * std::cos(angle);
    vertex_y[vertex] = radius * std::sin(angle);
}

}  // namespace

void build_analog_clock() {
    colour_count = 5;
    edge_count = hand_outline_links;
    vertex_count = 0;
    scene_animator = animator_analog_clock;

    // The two outlines close over link entries 0 to 3 and 4 to 7 with no offset.
    for (int link = 0; link < hand_outline_links; ++link) {
        edge_from[link] = link_from[link];
        edge_to[link] = link_to[link];
        edge_colour[link] = link < hand_points_per_layer ? hour_hand_colour : minute_hand_colour;
    }
    append_edge(second_tip, second_inner_end, second_hand_colour);

    // The animator places the hands from the first frame on; until then they rest on the axis.
    for (int i = 0; i < hand_point_count; ++i) {
        append_vertex(0.0, 0.0, hand_layer_depth * (i / hand_points_per_layer));
    }

    // The axle joins the second hand's layer to the centre of the dial plane.
    append_edge(second_inner_end, centre, second_hand_colour);
    append_vertex(0.0, 0.0, 0.0);

    for (int stroke = 0; stroke < dial_stroke_count; ++stroke) {
        append_edge(first_dial_vertex + dial_from[stroke], first_dial_vertex + dial_to[stroke],
                    numeral_colour);
    }
    for (int point = 0; point < dial_point_count; ++point) {
        append_vertex(dial_x[point], dial_y[point], 0.0);
    }

    for (int link = 0; link < cube_edge_links; ++link) {
        append_edge(box_first_vertex + link_from[link], box_first_vertex + link_to[link],
                    box_colour);
    }
    for (int corner = 0; corner < cube_corner_count; ++corner) {
        append_vertex(1.2 * cube_x[corner], 1.2 * cube_y[corner], 0.3 * cube_z[corner]);
    }
}

void animate_analog_clock() {
    read_time_of_day();

    // At time 0 every hand points along +y, toward the 12. The hour hand turns once in twelve
    // hours, so 13:00 looks like 01:00.
    double hand = half_pi - (two_pi / 12.0) * clock_hours;
    place_hand_point(0, 0.6, hand - 0.1);
    place_hand_point(1, 0.6, hand + 0.1);
    place_hand_point(2, 0.06, hand + half_pi);
    place_hand_point(3, 0.06, hand - half_pi);

    hand = half_pi - (two_pi / 60.0) * clock_minutes;
    place_hand_point(4, 0.8, hand - 0.06);
    place_hand_point(5, 0.8, hand + 0.06);
    place_hand_point(6, 0.05, hand + half_pi);
    place_hand_point(7, 0.05, hand - half_pi);

    hand = half_pi - (two_pi / 60.0) * clock_seconds;
    place_hand_point(second_tip, 1.0, hand);
}
