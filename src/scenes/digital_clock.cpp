// Scene kind 2, the digital clock: hours, minutes and seconds as six stroke digits in a flat
// box, twelve-hour form without a leading zero, with two colons that show during the first half
// of every second. The builder lays out every point and the box once; the animator rewrites the
// digit and colon edges from the time of day before each frame.

#include <cmath>

#include "driver/scene_model.h"
#include "scenes/scene_writing.h"
#include "scenes/scenes.h"

namespace {

// A digit is drawn on six points of a cell: the left side's top, bottom and middle, then the
// right side's middle, top and bottom.
constexpr int glyph_point_count = 6;
constexpr int16_t glyph_x[glyph_point_count] = {-1, -1, -1, 0, 0, 0};
constexpr int16_t glyph_y[glyph_point_count] = {1, -1, 0, 0, 1, -1};

// Row v holds digit v's strokes: entry i >= 0 is a stroke from glyph point i to that point.
// Row 10 is the blank that stands in for a leading zero of the hour.
constexpr int16_t no_stroke = -1;
constexpr int digit_row_count = 11;
constexpr int blank_row = 10;
constexpr int16_t digit_links[digit_row_count][glyph_point_count] = {
    {4, 0, -1, -1, 5, 1}, {-1, -1, -1, -1, 5, -1},  {4, 5, 1, 2, 3, -1},
    {4, -1, 3, -1, 5, 1}, {2, -1, 3, -1, 5, -1},    {2, -1, 3, 5, 0, 1},
    {1, 5, -1, 2, 0, 3},  {4, -1, -1, -1, 5, -1},   {4, 0, 3, -1, 5, 1},
    {4, -1, 0, 2, 5, 1},  {-1, -1, -1, -1, -1, -1},
};

// Six digit cells, 0.3 wide, right edges 0.36 apart from x = -0.9. The first cell only ever
// shows a one or the blank, which need its right side alone, so its left points share vertices
// 4 to 7 with the right colon, written after them.
constexpr int digit_position_count = 6;
constexpr int first_digit_vertex = 4;
constexpr double cell_size = 0.3;
constexpr double first_cell_right = -0.9;
constexpr double cell_spacing = 0.36;

// Two colons of two dots each, midway in the gaps between the hour and minute digits and between
// the minute and second digits: four points each, 0.1 apart from y = -0.15.
constexpr int colon_count = 2;
constexpr int colon_point_count = 4;
constexpr double first_colon_x = -0.51;
constexpr double colon_spacing = 0.72;
constexpr double first_colon_y = -0.15;
constexpr double colon_point_spacing = 0.1;

constexpr int box_first_vertex = 40;
constexpr int model_vertex_count = box_first_vertex + cube_corner_count;

constexpr int16_t digit_colour = 1;
constexpr int16_t colon_colour = 2;
constexpr int16_t box_colour = 3;

void append_digit(int position, int value) {
    const int base = first_digit_vertex + glyph_point_count * position;
    for (int point = 0; point < glyph_point_count; ++point) {
        const int16_t target = digit_links[value][point];
        if (target != no_stroke) {
            append_edge(base + point, base + target, digit_colour);
        }
    }
}

}  // namespace

void build_digital_clock() {
    colour_count = 3;
    edge_count = 0;
    vertex_count = box_first_vertex;
    scene_animator = animator_digital_clock;

    double cell_right = first_cell_right;
    for (int position = 0; position < digit_position_count; ++position) {
        for (int point = 0; point < glyph_point_count; ++point) {
            const int vertex = first_digit_vertex + glyph_point_count * position + point;
            vertex_x[vertex] = glyph_x[point] * cell_size + cell_right;
            vertex_y[vertex] = glyph_y[point] * cell_size;
            vertex_z[vertex] = 0.0;
        }
        cell_right += cell_spacing;
    }

    double colon_x = first_colon_x;
    for (int colon = 0; colon < colon_count; ++colon) {
        double colon_y = first_colon_y;
        for (int point = 0; point < colon_point_count; ++point) {
            const int vertex = colon_point_count * colon + point;
            vertex_x[vertex] = colon_x;
            vertex_y[vertex] = colon_y;
            vertex_z[vertex] = 0.0;
            colon_y += colon_point_spacing;
        }
        colon_x += colon_spacing;
    }

    for (int link = 0; link < cube_edge_links; ++link) {
        append_edge(box_first_vertex + link_from[link], box_first_vertex + link_to[link],
                    box_colour);
    }
    for (int corner = 0; corner < cube_corner_count; ++corner) {
        vertex_x[box_first_vertex + corner] = cube_x[corner];
        vertex_y[box_first_vertex + corner] = 0.5 * cube_y[corner];
        vertex_z[box_first_vertex + corner] = 0.3 * cube_z[corner];
    }
    vertex_count = model_vertex_count;

    fixed_edge_count = edge_count;
}

void animate_digital_clock() {
    read_time_of_day();

    // Twelve-hour form: hour 0 and hour 12 both show as 12, and a leading zero as the blank.
    int hour = static_cast<int>(clock_hours) % 12;
    if (hour == 0) {
        hour = 12;
    }
    const int minute = static_cast<int>(clock_minutes);
    const int second = static_cast<int>(clock_seconds);
    const int values[digit_position_count] = {
        hour / 10 != 0 ? hour / 10 : blank_row,
        hour % 10,
        minute / 10,
        minute % 10,
        second / 10,
        second % 10,
    };

    edge_count = fixed_edge_count;
    for (int position = 0; position < digit_position_count; ++position) {
        append_digit(position, values[position]);
    }
    // The colons blink: on for the first half of every second.
    if (clock_seconds - std::floor(clock_seconds) < 0.5) {
        for (int dot = 0; dot < colon_count * 2; ++dot) {
            append_edge(2 * dot, 2 * dot + 1, colon_colour);
        }
    }
}
