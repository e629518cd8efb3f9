#include "render/frame_step.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "driver/scene_model.h"
#include "platform/services.h"
#include "render/palette.h"
#include "scenes/scenes.h"

namespace {

void run_animator() {
    switch (scene_animator) {
        case animator_digital_clock:
            animate_digital_clock();
            break;
        case animator_analog_clock:
            animate_analog_clock();
            break;
        case animator_hand_mixer:
            animate_hand_mixer();
            break;
        case animator_box_fan:
            animate_box_fan();
            break;
        default:
            break;
    }
}

// A real screen coordinate: the value plus 0.5 truncated toward zero to 32 bits, of which the
// low 16 bits are kept, as the original's integer conversion did.
int16_t screen_coordinate(double value) {
    double rounded = value + 0.5;
    // Far outside the 32-bit range the conversion is undefined; the vertices stay within 4
    // units and the divisor positive, so this only guards against an impossible scene.
    if (!(rounded > -2147483648.0 && rounded < 2147483648.0)) {
        return 0;
    }
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(rounded))));
}

void project_vertices() {
    double cos_a = std::cos(angle_x), cos_b = std::cos(angle_y), cos_c = std::cos(angle_z);
    double sin_a = std::sin(angle_x), sin_b = std::sin(angle_y), sin_c = std::sin(angle_z);
    double horizontal = static_cast<double>(x_scale);
    double vertical = static_cast<double>(y_scale);
    for (int i = 0; i < vertex_count; ++i) {
        double x = vertex_x[i], y = vertex_y[i], z = vertex_z[i];
        double y1 = y * cos_a + z * sin_a;
        double z1 = z * cos_a - y * sin_a;
        double x2 = x * cos_b - z1 * sin_b;
        double z2 = z1 * cos_b + x * sin_b;
        double screen_right = x2 * cos_c + y1 * sin_c;
        double screen_up = y1 * cos_c - x2 * sin_c;
        double divisor = z2 * perspective + 20.0;
        screen_x[i] = screen_coordinate(screen_right * horizontal / divisor + x_centre);
        screen_y[i] = screen_coordinate(y_centre - screen_up * vertical / divisor);
    }
}

void draw_line(const LineRecord& line) {
    move_pen_to(line.x1, line.y1);
    draw_line_to(line.x2, line.y2);
}

// Only changed lines are erased, but every line is drawn again, in edge order: a line drawn
// earlier can lose pixels where a later erased line crosses it, and gets them back next frame.
void redraw_lines() {
    int old_count = old_line_count;
    int new_count = edge_count;
    int common = old_count < new_count ? old_count : new_count;
    set_draw_colour(0);
    for (int i = new_count; i < old_count; ++i) {
        draw_line(old_lines[i]);
    }
    for (int i = 0; i < common; ++i) {
        if (!(new_lines[i] == old_lines[i])) {
            set_draw_colour(0);
            draw_line(old_lines[i]);
        }
        set_draw_colour(edge_colour[i]);
        draw_line(new_lines[i]);
    }
    for (int i = old_count; i < new_count; ++i) {
        set_draw_colour(edge_colour[i]);
        draw_line(new_lines[i]);
    }
    for (int i = 0; i < new_count; ++i) {
        old_lines[i] = new_lines[i];
    }
    old_line_count = edge_count;
}

// The ticks of one frame, added to the scene's 16-bit tick count. The sum saturates instead of
// wrapping: a machine resumed from sleep can report hours in one frame, and a wrapped count
// would run the scene on for half an hour with a negative angle_step.
int16_t add_ticks(int16_t elapsed, int32_t ticks) {
    int64_t sum = static_cast<int64_t>(elapsed) + ticks;
    if (sum > std::numeric_limits<int16_t>::max()) {
        return std::numeric_limits<int16_t>::max();
    }
    return static_cast<int16_t>(sum);
}

void end_if_key_pressed() {
    if (key_waiting() == 0) {
        return;
    }
    do {
        read_key_char();
    } while (key_waiting() != 0);
    select_video_mode(mode_restore);
    exit_program(0);
}

void advance_scene_clock() {
    int32_t now = 0;
    read_clock_ticks(now);
    if (now >= last_ticks) {
        elapsed_ticks = add_ticks(elapsed_ticks, now - last_ticks);
    } else {
        // The count started again from 0 at midnight: one tick is all that can be told.
        elapsed_ticks = add_ticks(elapsed_ticks, 1);
    }
    ++frame_count;
    if (now != last_ticks) {
        double average =
            static_cast<double>(elapsed_ticks) * degree / static_cast<double>(frame_count);
        angle_step = average >= max_step ? max_step : average;
    }
    if (palette_mode != palette_none) {
        palette_step();
    }
    last_ticks = now;
}

}  // namespace

int16_t frame_step(int16_t flag) {
    run_animator();
    project_vertices();
    for (int i = 0; i < edge_count; ++i) {
        int from = edge_from[i], to = edge_to[i];
        new_lines[i] = {screen_x[from], screen_y[from], screen_x[to], screen_y[to]};
    }
    redraw_lines();
    if (flag != 0) {
        end_if_key_pressed();
        advance_scene_clock();
    }
    return elapsed_ticks > tick_limit ? 0 : 1;
}
