// How long a frame takes: the frame step on the largest scene of each kind, with and without
// rasterising its lines, and the rasteriser alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "driver/main_cycle.h"
#include "driver/random.h"
#include "driver/scene_model.h"
#include "largest_scenes.h"
#include "platform/adapter.h"
#include "platform/testing.h"
#include "render/frame_step.h"
#include "scenes/scenes.h"

namespace {

void prepare(const LargestScene& scene, bool rasterise) {
    build_largest_scene(scene);
    platform::set_rasterising(rasterise);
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

void frame_of(benchmark::State& state, const LargestScene& scene, bool rasterise,
              bool tracking = false) {
    prepare(scene, rasterise);
    platform::set_change_tracking(tracking);
    for (auto _ : state) {
        // The scene turns, so the frame erases and draws as it does in a running scene.
        angle_y += max_step;
        angle_x += max_step / 2;
        if (scene_animator == 4) {
            scene_phase = half_pi;  // the fan stays at full speed, with all twenty streaks
        }
        frame_step(0);
    }
    state.counters["vertices"] = vertex_count;
    state.counters["lines"] = edge_count;
    platform::set_rasterising(true);
    platform::set_change_tracking(false);
}

void register_frames() {
    for (const LargestScene& scene : largest_scenes) {
        benchmark::RegisterBenchmark(
            (std::string("frame_step/no_raster/") + scene.name).c_str(),
            [&scene](benchmark::State& state) { frame_of(state, scene, false); });
        benchmark::RegisterBenchmark(
            (std::string("frame_step/whole/") + scene.name).c_str(),
            [&scene](benchmark::State& state) { frame_of(state, scene, true); });
        // As a window or a terminal has it: what each line changed is kept for the picture.
        benchmark::RegisterBenchmark(
            (std::string("frame_step/tracking_changes/") + scene.name).c_str(),
            [&scene](benchmark::State& state) { frame_of(state, scene, true, true); });
    }
}

// A full table of 100 vertices and 100 edges: the capacity a frame step must handle.
void frame_step_full_tables(benchmark::State& state) {
    prepare(largest_scenes[4], false);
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
