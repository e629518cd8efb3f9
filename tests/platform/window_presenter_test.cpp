// The presenter for a GPU's renderer, here on SDL's software renderer drawing into memory: it
// takes in a picture only when its serial moves, and only the rectangles that changed, and what
// it draws then is what the whole picture gives. And which OpenGL draws on the CPU.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/window/presenter.h"
#include "platform/frontends/window/session.h"

namespace {

using platform::window::Presenter;

// A renderer drawing into memory, as a window's would, with a presenter on it.
struct Drawing {
    explicit Drawing(platform::ScaleMode scale)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, 1000, 500, 32, SDL_PIXELFORMAT_RGB888)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          presenter(platform::window::make_renderer_presenter(scale, renderer, nullptr)) {}
    ~Drawing() {
        presenter->release();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<uint32_t> drawn() {
        presenter->draw(-1);
        const auto* pixels = static_cast<const uint32_t*>(surface->pixels);
        return std::vector<uint32_t>(pixels, pixels + surface->w * surface->h);
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<Presenter> presenter;
};

TEST(RendererPresenter, ChangedRectanglesTakenInDrawWhatTheWholePictureDraws) {
    for (const platform::ScaleMode scale :
         {platform::ScaleMode::nearest, platform::ScaleMode::smooth}) {
        platform::Adapter adapter(platform::AdapterKind::vga);
        ASSERT_TRUE(adapter.select_mode(18));
        Drawing changing(scale);
        std::mt19937 random(5);
        // Lines drawn and erased anywhere, and colours changed, a picture at a time.
        for (int picture = 0; picture < 30; ++picture) {
            adapter.set_draw_colour(static_cast<int16_t>(random() % 16));
            adapter.move_to(static_cast<int16_t>(random() % 640),
                            static_cast<int16_t>(random() % 480));
            adapter.line_to(static_cast<int16_t>(random() % 640),
                            static_cast<int16_t>(random() % 480));
            if (picture % 9 == 4) {
                adapter.set_palette(static_cast<int16_t>(random() % 16), random() & 0x3F3F3F);
            }
            changing.presenter->update(adapter.picture());
            adapter.mark_shown();
        }
        Drawing whole(scale);
        ASSERT_TRUE(whole.presenter->update(adapter.picture()));
        EXPECT_EQ(changing.drawn(), whole.drawn());
    }
}

TEST(RendererPresenter, TakesInAPictureOnlyWhenItsSerialMovesAndSomethingChanged) {
    platform::Adapter adapter(platform::AdapterKind::vga);
    ASSERT_TRUE(adapter.select_mode(16));
    Drawing drawing(platform::ScaleMode::nearest);
    Presenter& presenter = *drawing.presenter;
    EXPECT_TRUE(presenter.update(adapter.picture())) << "the first picture";
    adapter.mark_shown();
    EXPECT_FALSE(presenter.update(adapter.picture())) << "the same picture again";
    // An entry that no pixel shows changes: a new serial, and nothing to take in.
    adapter.set_palette(9, 0x3F);
    EXPECT_FALSE(presenter.update(adapter.picture()));
    adapter.mark_shown();
    adapter.move_to(3, 3);
    adapter.line_to(30, 3);
    EXPECT_TRUE(presenter.update(adapter.picture()));
    adapter.mark_shown();
    // A new mode is taken whole, whatever its picture says changed.
    presenter.prepare();
    EXPECT_TRUE(presenter.update(adapter.picture()));
}

TEST(WindowRenderer, AnOpenGlThatNamesASoftwareRasterizerDrawsOnTheCpu) {
    struct Case {
        const char* name;
        bool on_the_cpu;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"", false},
    };
    for (const Case& sample : cases) {
        EXPECT_EQ(platform::window::software_opengl(sample.name), sample.on_the_cpu) << sample.name;
    }
}

}  // namespace
