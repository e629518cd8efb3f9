// How long a frame takes: the frame step on the largest scene of each kind, with and without
// rasterising its lines, and the rasteriser alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "driver/main_cycle.h"
#include "driver/random.h"
#include "driver/scene_model.h"
#include "platform/adapter.h"
#include "platform/system.h"
#include "render/frame_step.h"
#include "scenes/scenes.h"

namespace {

// Builds a scene kind with draws that give its largest form.
struct SceneRecipe {
    const char* name;
    void (*build)();
    std::vector<int> draws;
    int32_t ticks;  // the clock the clocks read
};

const SceneRecipe recipes[] = {
    {"cube_nest", build_cube_nest, {4, 3, 1}, 0},  // four cubes and their joins
    {"globe", build_globe, {9, 1}, 0},             // three rings of six
    {"digital_clock",
     build_digital_clock,
     {},
     static_cast<int32_t>((12 * 3600 + 28 * 60 + 58.5) * 1193180.0 / 65536.0)},  // 12:28:58
    {"analog_clock", build_analog_clock, {}, 0},
    {"star_burst", build_star_burst, {14, 8, 8}, 0},  // fifty segments
    {"hand_mixer", build_hand_mixer, {}, 0},
    {"box_fan", build_box_fan, {2, 12}, 0},  // five blades
};

std::vector<int> script;
size_t script_next = 0;

void prepare(const SceneRecipe& recipe, bool rasterise) {
    platform::Options options;
    options.display = platform::DisplayKind::headless;
    platform::start_in_process(options);
    platform::set_rasterising(rasterise);
    prepare_angle_constants();
    select_video_mode(18);
    x_scale = y_scale = 2399;
    x_centre = 320;
    y_centre = 240;
    perspective = 1.0;
    script = recipe.draws;
    script_next = 0;
    set_random_source([] { return script_next < script.size() ? script[script_next++] : 0; });
    recipe.build();
    // The box fan's streaks take the plain generator's numbers.
    set_random_source({});
    seed_random(1);
    last_ticks = recipe.ticks;
    angle_step = max_step;
    angle_x = 0.3;
    angle_y = 0.2;
    angle_z = 0.1;
    // Bring the fan to full speed with all its streaks, the most it ever draws.
    if (scene_animator == 4) {
        scene_phase = half_pi - 0.3;
        for (int i = 0; i < 40; ++i) {
            frame_step(0);
        }
    }
}

void frame_of(benchmark::State& state, const SceneRecipe& recipe, bool rasterise) {
    prepare(recipe, rasterise);
    for (auto _ : state) {
        // The scene turns, so the frame erases and draws as it does in a running scene.
        angle_y += max_step;
        angle_x += max_step / 2;
        frame_step(0);
    }
    state.counters["vertices"] = vertex_count;
    state.counters["lines"] = edge_count;
    platform::set_rasterising(true);
}

void register_frames() {
    for (const SceneRecipe& recipe : recipes) {
        benchmark::RegisterBenchmark(
            (std::string("frame_step/no_raster/") + recipe.name).c_str(),
            [&recipe](benchmark::State& state) { frame_of(state, recipe, false); });
        benchmark::RegisterBenchmark(
            (std::string("frame_step/whole/") + recipe.name).c_str(),
            [&recipe](benchmark::State& state) { frame_of(state, recipe, true); });
    }
}

// A full table of 100 vertices and 100 edges: the capacity a frame step must handle.
void frame_step_full_tables(benchmark::State& state) {
    prepare(recipes[4], false);
    vertex_count = max_vertices;
    edge_count = max_edges;
    for (int i = 0; i < max_vertices; ++i) {
        vertex_x[i] = std::cos(i * 0.7);
        vertex_y[i] = std::sin(i * 0.3);
        vertex_z[i] = std::sin(i * 1.1);
    }
    for (int i = 0; i < max_edges; ++i) {
        edge_from[i] = static_cast<int16_t>(i);
        edge_to[i] = static_cast<int16_t>((i * 37 + 11) % max_vertices);
        edge_colour[i] = static_cast<int16_t>(i % 15 + 1);
    }
    for (auto _ : state) {
        angle_y += max_step;
        frame_step(0);
    }
    platform::set_rasterising(true);
}
BENCHMARK(frame_step_full_tables);

void rasterise(benchmark::State& state) {
    static std::array<uint8_t, platform::screen_width * platform::max_screen_height> pixels{};
    int length = static_cast<int>(state.range(0));
    int64_t pixels_set = 0;
    int turn = 0;
    for (auto _ : state) {
        double angle = (turn++ % 360) * 0.0174533;
        int dx = static_cast<int>(length * std::cos(angle)),
            dy = static_cast<int>(length * std::sin(angle) * 0.7);
        platform::rasterise_line(pixels.data(), 640, 480, 320 - dx / 2, 240 - dy / 2, 320 + dx / 2,
                                 240 + dy / 2, static_cast<uint8_t>(turn & 15));
        pixels_set += std::max(std::abs(dx), std::abs(dy)) + 1;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(pixels_set), benchmark::Counter::kIsRate);
}
BENCHMARK(rasterise)->Arg(40)->Arg(200)->Arg(600);

// A line from far off the screen to far off the other side: clipping must not walk every step.
void rasterise_far_off_screen(benchmark::State& state) {
    static std::array<uint8_t, platform::screen_width * platform::max_screen_height> pixels{};
    for (auto _ : state) {
        platform::rasterise_line(pixels.data(), 640, 480, -32768, -20000, 32767, 21000, 3);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(rasterise_far_off_screen);

}  // namespace

int main(int argc, char** argv) {
    register_frames();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
