// What one picture costs the window front-end on the CPU: the framebuffer through the palette,
// and the whole frame as SDL's software renderer draws it into a window-sized surface. At 60
// pictures a second, 1.67 ms a frame is 10 % of a core.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/window/picture.h"

namespace {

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

void window_convert_picture(benchmark::State& state) {
    const platform::Adapter adapter = busy_adapter();
    const platform::Picture picture = adapter.picture();
    std::vector<uint32_t> target(640 * 480);
    for (auto _ : state) {
        platform::window::convert_picture(picture, target.data(), 640 * 4, 0, 480);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(window_convert_picture);

// Every row converted (as after a palette change), then scaled into the 4:3 area of an output
// of the given size with nearest scaling, bars cleared where there are any.
void window_software_frame(benchmark::State& state) {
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
    const platform::window::Area area = platform::window::fit_four_by_three(width, height);
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    for (auto _ : state) {
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        platform::window::convert_picture(picture, static_cast<uint32_t*>(pixels), pitch, 0, 480);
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
BENCHMARK(window_software_frame)
    ->Args({960, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace
