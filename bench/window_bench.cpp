// What a picture costs the window front-end on the CPU where no GPU draws: a typical changed
// rectangle through the palette, and what it reaches of the window scaled as each --scale does,
// beside what SDL's software renderer paid for every picture, changed or not, to stretch the
// whole of it. At 60 pictures a second, 1.67 ms a picture is 10 % of a core.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/window/picture.h"
#include "platform/frontends/window/stretch.h"

namespace {

using platform::ScaleMode;
using platform::window::Area;

// A busy picture: a fan of lines across the whole screen, as a large scene draws.
platform::Adapter busy_adapter() {
    platform::Adapter adapter(platform::AdapterKind::vga);
    adapter.select_mode(18);
    for (int i = 0; i < 100; ++i) {
        adapter.set_draw_colour(static_cast<int16_t>(1 + i % 15));
        adapter.move_to(static_cast<int16_t>(i * 6), 0);
        adapter.line_to(static_cast<int16_t>(639 - i * 6), 479);
    }
    return adapter;
}

// A typical change of a turning wireframe: one band of rows the adapter keeps changes for,
// as wide as a few lines crossing it.
constexpr platform::PixelRect typical_change{192, 200, 256, platform::change_band_rows};

void window_convert_rect(benchmark::State& state) {
    const platform::Adapter adapter = busy_adapter();
    const platform::Picture picture = adapter.picture();
    std::vector<uint32_t> target(640 * 480);
    for (auto _ : state) {
        platform::window::convert_picture(picture, typical_change, target.data(), 640 * 4);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * typical_change.width * typical_change.height);
}
BENCHMARK(window_convert_rect);

// The busy picture scaled into the 4:3 area of a window of the given size: only what the
// typical change reaches (range 3 = 0), or the whole area (1).
void window_stretch(benchmark::State& state) {
    const auto scale = static_cast<ScaleMode>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const platform::Adapter adapter = busy_adapter();
    const platform::Picture picture = adapter.picture();
    std::vector<uint32_t> converted(640 * 480);
    platform::window::convert_picture(picture, {0, 0, 640, 480}, converted.data(), 640 * 4);
    const Area area = platform::window::fit_four_by_three(width, height);
    const auto rule = static_cast<platform::window::StretchRule>(state.range(4));
    const platform::window::Stretch stretch(scale, rule, platform::window::Size{width, height},
                                            area, 640, 480);
    const Area region = state.range(3) != 0 ? area : stretch.reach(typical_change);
    std::vector<uint32_t> window(static_cast<size_t>(width) * height);
    uint32_t* origin = window.data() + static_cast<size_t>(region.y) * width + region.x;
    for (auto _ : state) {
        stretch.draw(converted.data(), region, origin, width * 4);
        benchmark::DoNotOptimize(window.data());
    }
    state.SetItemsProcessed(state.iterations() * region.width * region.height);
}
void stretch_cases(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"scale", "width", "height", "whole", "rule"});
    for (const auto rule : {platform::window::StretchRule::software_renderer,
                            platform::window::StretchRule::llvmpipe}) {
        for (const ScaleMode scale : {ScaleMode::nearest, ScaleMode::sharp, ScaleMode::smooth}) {
            for (const auto& [width, height] : {std::pair{960, 720}, {1920, 1080}, {3840, 2160}}) {
                for (int whole : {0, 1}) {
                    benchmark->Args(
                        {static_cast<int>(scale), width, height, whole, static_cast<int>(rule)});
                }
            }
        }
    }
}
BENCHMARK(window_stretch)->Apply(stretch_cases)->Unit(benchmark::kMicrosecond);

// What every picture cost before the window drew only what changed: every row converted, and
// the whole picture stretched by SDL's software renderer into the 4:3 area with nearest
// scaling, bars cleared where there are any.
void window_sdl_software_frame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (surface == nullptr || renderer == nullptr || texture == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const platform::Adapter adapter = busy_adapter();
    const platform::Picture picture = adapter.picture();
    const Area area = platform::window::fit_four_by_three(width, height);
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    for (auto _ : state) {
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        platform::window::convert_picture(picture, {0, 0, 640, 480}, static_cast<uint32_t*>(pixels),
                                          pitch);
        SDL_UnlockTexture(texture);
        if (area.width != width || area.height != height) {
            SDL_RenderClear(renderer);
        }
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(window_sdl_software_frame)
    ->Args({960, 720})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace
