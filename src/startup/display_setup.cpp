// The video mode and projection the monitor allows, and the adjustment screen of /S.
#include <cstdio>

#include "driver/scene_model.h"
#include "platform/services.h"
#include "render/frame_step.h"
#include "startup/startup.h"

namespace {

// Tested in this order, so an analog display gets the 480-line mode even when it also reports
// the lesser kinds. The default widths make a cube look square on each mode's pixel shape.
struct VideoChoice {
    int16_t monitor_bits;
    int16_t mode;
    int16_t default_width;
};
constexpr int video_choice_count = 3;
constexpr VideoChoice video_choices[video_choice_count] = {
    {monitor_analog_mono | monitor_analog_colour, mode_640x480x16, 100},
    {monitor_enhanced_colour, mode_640x350x16, 137},
    {monitor_colour, mode_640x200x2, 240},
};

// Cube and text share one entry, made white whatever the mode's default palette holds there.
constexpr int16_t cube_colour = 1;
constexpr uint32_t white = 0x003F3F3F;
constexpr int16_t whole_screen = 0;

void choose_video_mode() {
    query_display_config(display_config);
    for (const VideoChoice& choice : video_choices) {
        if ((display_config.monitor & choice.monitor_bits) != 0) {
            select_video_mode(choice.mode);
            // A width given with /W is the user's and stays.
            if (width_setting == 0) {
                width_setting = choice.default_width;
            }
            return;
        }
    }
    // Nothing has been changed on the screen yet, so the message is seen in the start-up mode.
    write_standard_error("A CGA, EGA, or VGA is required to run this program");
    exit_program(1);
}

// Seen face-on: the square z = +1 inside the larger square z = -1, corners joined.
void load_unit_cube() {
    edge_count = cube_edge_links;
    vertex_count = 0;
    for (int i = 0; i < cube_edge_links; ++i) {
        edge_from[i] = link_from[i];
        edge_to[i] = link_to[i];
        edge_colour[i] = cube_colour;
    }
    for (int i = 0; i < cube_corner_count; ++i) {
        vertex_x[i] = cube_x[i];
        vertex_y[i] = cube_y[i];
        vertex_z[i] = cube_z[i];
    }
    vertex_count = cube_corner_count;
    angle_x = 0;
    angle_y = 0;
    angle_z = 0;
}

void write_adjustment_text() {
    // Left-justified in three columns, so a shorter number covers the digits of a longer one.
    std::snprintf(format_buffer, sizeof format_buffer,
                  "Width adjust /W%-3d  Use left arrow to increase, right arrow to decrease",
                  width_setting);
    set_text_cursor(1, 1);
    write_text(format_buffer);
    std::snprintf(format_buffer, sizeof format_buffer,
                  "Depth adjust /D%-3d  Use up arrow to increase, down arrow to decrease",
                  depth_setting);
    set_text_cursor(2, 1);
    write_text(format_buffer);
    set_text_cursor(3, 1);
    write_text("Press END key when done with adjustments");
}

}  // namespace

void setup_display() {
    choose_video_mode();
    // Again, so that the record describes the mode just selected.
    query_display_config(display_config);

    x_centre = display_config.pixels_across / 2.0;
    y_centre = display_config.pixels_down / 2.0;
    y_scale = static_cast<int16_t>(5 * display_config.pixels_down - 1);

    load_unit_cube();
    set_palette_colour(cube_colour, white);
    set_text_colour(cube_colour);

    for (;;) {
        x_scale = static_cast<int16_t>(
            static_cast<int32_t>(width_setting * display_config.pixels_down / 20.0) - 1);
        perspective = depth_setting / 4.0;
        if (adjust_mode == 0) {
            return;
        }

        write_adjustment_text();
        frame_step(0);

        // At a limit an arrow does nothing, not even the bell; the screen is redrawn anyway.
        uint16_t key = read_key_code();
        if (key == key_code_up) {
            if (depth_setting < max_depth) {
                ++depth_setting;
            }
        } else if (key == key_code_left) {
            if (width_setting < max_width) {
                ++width_setting;
            }
        } else if (key == key_code_right) {
            if (width_setting > min_width) {
                --width_setting;
            }
        } else if (key == key_code_end) {
            clear_display(whole_screen);
            return;
        } else if (key == key_code_down) {
            if (depth_setting > min_depth) {
                --depth_setting;
            }
        } else {
            write_standard_output("\a\n");
        }
    }
}
