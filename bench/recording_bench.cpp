// What taking one frame of a GIF recording costs: the largest scene of each kind turning and
// recoloured as it runs, each picture a frame (as at --fps=30 --record-fps=30), compared with the
// screen, its unchanged pixels chosen, compressed and written to /dev/null. Only the recording
// is timed, not the frame step that draws the picture. At 30 frames a second, 1.67 ms a frame is
// 5 % of a core.
#include <benchmark/benchmark.h>

#include <string>

#include "driver/scene_model.h"
#include "largest_scenes.h"
#include "platform/machine.h"
#include "platform/outputs.h"
#include "render/frame_step.h"
#include "render/palette.h"

namespace {

constexpr int frames_a_second = 30;

void record_frame(benchmark::State& state, const LargestScene& scene) {
    build_largest_scene(scene);
    angle_step = degree * 18.2 / frames_a_second;  // a degree a tick, as the scenes turn
    palette_mode = scene.palette_effect;
    palette_phase = 0.5;
    int64_t frame = 0;
    platform::RecordingSettings settings;
    settings.path = "/dev/null";
    settings.frames_per_second = frames_a_second;
    settings.limit_bytes = int64_t{1} << 60;
    settings.seconds_now = [&frame] { return static_cast<double>(frame) / frames_a_second; };
    settings.say = [](const std::string&) {};
    platform::Machine& pc = platform::machine();
    pc.observers.push_back(platform::make_recording_observer(settings));
    for (auto _ : state) {
        state.PauseTiming();
        frame_step(0);
        if (palette_mode != 0) {
            palette_step();
        }
        angle_x += angle_step;
        angle_y += angle_step / 2;
        angle_z += angle_step / 3;
        ++frame;
        state.ResumeTiming();
        // The picture shown; the one before it is taken and written as a frame now.
        platform::show_picture();
    }
    std::string error;
    if (!pc.observers.back()->finish(error)) {
        state.SkipWithError(error.c_str());
    }
    pc.observers.clear();
}

void register_recordings() {
    for (const LargestScene& scene : largest_scenes) {
        benchmark::RegisterBenchmark(
            (std::string("record_frame/") + scene.name).c_str(),
            [&scene](benchmark::State& state) { record_frame(state, scene); })
            ->Unit(benchmark::kMicrosecond);
    }
}

[[maybe_unused]] const bool registered = (register_recordings(), true);

}  // namespace
