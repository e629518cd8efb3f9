#include "driver/main_cycle.h"

#include <cmath>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "motion/motion.h"
#include "platform/services.h"
#include "scenes/scenes.h"
#include "startup/startup.h"

namespace {

// Builders by scene kind, the kind being random_number() % scene_kind_count.
constexpr int scene_kind_count = 7;
constexpr void (*scene_builders[scene_kind_count])() = {
    build_cube_nest,  build_globe,      build_digital_clock, build_analog_clock,
    build_star_burst, build_hand_mixer, build_box_fan,
};

constexpr int motion_mode_count = 3;
constexpr void (*motion_modes[motion_mode_count])() = {motion_steady, motion_sway, motion_pulse};

bool many_colours() {
    return display_config.colours > 2;
}

}  // namespace

void run_demonstration() {
    prepare_angle_constants();
    seed_random(read_calendar_time());
    parse_switches();
    setup_display();
    for (;;) {
        run_scene_pass();
    }
}

void prepare_angle_constants() {
    quarter_pi = std::atan(1.0);
    degree = quarter_pi / 45.0;
    max_step = degree * 3.0;
    half_pi = quarter_pi * 2.0;
    pi = quarter_pi * 4.0;
    two_pi = quarter_pi * 8.0;
    two_thirds_pi = two_pi / 3.0;
    four_thirds_pi = quarter_pi * 16.0 / 3.0;
}

void run_scene_pass() {
    // The ended scene's lines turn black at once, since they are drawn in its entries; the
    // screen itself is not cleared, and the next scene's first frame erases what it must.
    if (many_colours()) {
        while (colour_count != 0) {
            set_palette_colour(colour_count, 0);
            --colour_count;
        }
    }

    scene_builders[random_number() % scene_kind_count]();

    if (many_colours()) {
        // A one-colour scene mostly gets a colour cycle; a scene of several colours always gets
        // one of the effects that colour its entries once.
        if (colour_count == 1 && random_number() % 4 != 0) {
            palette_mode = static_cast<int16_t>(random_number() % 2 + palette_folded_cycle);
        } else {
            palette_mode = static_cast<int16_t>(random_number() % 5 + palette_random_colours);
        }
    }

    // The scene clock starts after the builder, so a slow build does not shorten the scene.
    read_clock_ticks(last_ticks);
    elapsed_ticks = 0;
    frame_count = 0;
    angle_step = degree;

    angle_x = static_cast<double>(random_number() % 60) * degree;
    angle_y = static_cast<double>(random_number() % 60) * degree;
    angle_z = static_cast<double>(random_number() % 60) * degree;
    palette_phase = static_cast<double>(random_number() % 360) * degree;

    motion_modes[random_number() % motion_mode_count]();
}
