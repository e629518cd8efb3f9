// The largest form of each scene kind, for the benchmarks: the random draws that give it, the
// time the clocks show, and a palette effect the main cycle might have picked for it.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/main_cycle.h"
#include "driver/random.h"
#include "driver/scene_model.h"
#include "platform/testing.h"
#include "scenes/scenes.h"

struct LargestScene {
    const char* name;
    void (*build)();
    std::vector<int> draws;
    int32_t ticks;           // the BIOS count the clocks read
    int16_t palette_effect;  // for benchmarks that colour the scene
};

inline const LargestScene largest_scenes[] = {
    {"cube_nest", build_cube_nest, {4, 3, 1}, 0, 5},  // four cubes and their joins
    {"globe", build_globe, {9, 1}, 0, 4},             // three rings of six
    {"digital_clock",
     build_digital_clock,
     {},  // 12:28:58, the most strokes
     static_cast<int32_t>((12 * 3600 + 28 * 60 + 58.5) * 1193180.0 / 65536.0),
     1},
    {"analog_clock", build_analog_clock, {}, 0, 3},
    {"star_burst", build_star_burst, {14, 8, 8}, 0, 4},  // fifty segments in fifteen colours
    {"hand_mixer", build_hand_mixer, {}, 0, 7},
    {"box_fan", build_box_fan, {2, 12}, 0, 6},  // five blades
};

// A headless machine in this process, in 640 x 480 with the default projection, holding the
// scene built with its draws; later draws (the box fan's streaks) come from the generator.
inline void build_largest_scene(const LargestScene& scene) {
    platform::Options options;
    options.display = "headless";
    platform::start_in_process(options);
    prepare_angle_constants();
    select_video_mode(18);
    x_scale = y_scale = 2399;
    x_centre = 320;
    y_centre = 240;
    perspective = 1.0;
    static std::vector<int> script;
    static size_t next;
    script = scene.draws;
    next = 0;
    set_random_source([] { return next < script.size() ? script[next++] : 0; });
    scene.build();
    set_random_source({});
    seed_random(1);
    last_ticks = scene.ticks;
}
