// The window's own scaling: the pixels SDL's software renderer stretched for every --scale, and
// those its OpenGL renderer on llvmpipe drew, whether the whole area is drawn or only what a
// changed rectangle reaches.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/frontends/window/stretch.h"

namespace {

using platform::ScaleMode;
using platform::window::Area;
using platform::window::Size;
using platform::window::Stretch;
using platform::window::StretchRule;

// 32-bit pixels with guard columns round what is drawn.
struct Image {
    Image(int width_pixels, int height_pixels, uint32_t fill)
        : width(width_pixels),
          height(height_pixels),
          pixels(static_cast<size_t>(width_pixels) * height_pixels, fill) {}
    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    int pitch() const { return width * 4; }
    int width, height;
    std::vector<uint32_t> pixels;
};

// Opaque pixels in few colours, in runs as a wireframe's are, with single odd pixels among them.
Image picture_of(int width, int height, uint32_t seed) {
    Image picture(width, height, 0);
    std::mt19937 random(seed);
    const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF5555,
                                0xFF00AA00, 0xFF5555FF, 0xFFAAAA00};
    for (uint32_t& pixel : picture.pixels) {
        const uint32_t draw = random();
        pixel = draw % 5 == 0 ? 0xFF000000u | (draw >> 8) : colours[draw % 6];
    }
    return picture;
}

SDL_Surface* surface_of(Image& image) {
    return SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                              image.pitch(), SDL_PIXELFORMAT_RGB888);
}

// What SDL's software renderer drew: its stretch of the whole picture into the area, straight
// or, for sharp scaling, through a whole-multiple copy first.
Image sdl_stretched(Image& picture, ScaleMode scale, int width, int height) {
    Image output(width, height, 0);
    SDL_Surface* source = surface_of(picture);
    SDL_Surface* target = surface_of(output);
    const platform::window::Size sharp = platform::window::sharp_intermediate(
        Area{0, 0, width, height}, picture.width, picture.height);
    const bool enlarging = width >= picture.width && height >= picture.height;
    if (scale == ScaleMode::sharp) {
        Image intermediate(sharp.width, sharp.height, 0);
        SDL_Surface* between = surface_of(intermediate);
        SDL_SoftStretch(source, nullptr, between, nullptr);
        SDL_SoftStretchLinear(between, nullptr, target, nullptr);
        SDL_FreeSurface(between);
    } else if (scale == ScaleMode::nearest && enlarging) {
        SDL_SoftStretch(source, nullptr, target, nullptr);
    } else {
        SDL_SoftStretchLinear(source, nullptr, target, nullptr);
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
    return output;
}

// The area drawn at (left, top) of a larger output, whose other pixels must stay untouched.
constexpr int left = 3, top = 2;
constexpr uint32_t guard = 0xDEADBEEF;

void expect_area_is(const Image& output, const Image& expected, const std::string& label) {
    int wrong = 0;
    for (int y = 0; y < output.height; ++y) {
        for (int x = 0; x < output.width; ++x) {
            const bool inside =
                x >= left && x < left + expected.width && y >= top && y < top + expected.height;
            const uint32_t want =
                inside ? expected.pixels[static_cast<size_t>(y - top) * expected.width + x - left]
                       : guard;
            const uint32_t got = output.pixels[static_cast<size_t>(y) * output.width + x];
            if (got != want && ++wrong <= 3) {
                ADD_FAILURE() << label << ": pixel (" << x << ", " << y << ") is " << std::hex
                              << got << ", not " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << label;
}

struct Case {
    int picture_width, picture_height, width, height;
};

// The shapes the window meets: enlarged by a fraction and by whole factors, from each mode's
// height, 4:3 and not, a preview smaller than the picture, and odd sizes that round every way.
const Case cases[] = {
    {640, 480, 960, 720}, {640, 480, 1440, 1080}, {640, 480, 2880, 2160}, {640, 350, 667, 500},
    {640, 200, 700, 525}, {640, 480, 400, 300},   {640, 350, 1280, 960},  {640, 200, 1366, 1025},
    {640, 480, 641, 481}, {37, 23, 101, 67},      {37, 23, 20, 11},
};
const ScaleMode scales[] = {ScaleMode::nearest, ScaleMode::sharp, ScaleMode::smooth};
const char* const scale_names[] = {"nearest", "sharp", "smooth"};

TEST(WindowStretch, DrawsTheWholeAreaAsSdlsSoftwareRendererDid) {
    for (const Case& sample : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            const std::string label = std::to_string(sample.picture_width) + " x " +
                                      std::to_string(sample.picture_height) + " into " +
                                      std::to_string(sample.width) + " x " +
                                      std::to_string(sample.height) + ", " + scale_names[mode];
            Image picture = picture_of(sample.picture_width, sample.picture_height, 7);
            const Image expected =
                sdl_stretched(picture, scales[mode], sample.width, sample.height);
            const Area area{left, top, sample.width, sample.height};
            Image output(sample.width + left + 4, sample.height + top + 3, guard);
            const Stretch stretch(scales[mode], StretchRule::software_renderer,
                                  Size{output.width, output.height}, area, sample.picture_width,
                                  sample.picture_height);
            stretch.draw(picture.pixels.data(), area, output.row(area.y) + area.x, output.pitch());
            expect_area_is(output, expected, label);
        }
    }
}

TEST(WindowStretch, RedrawingWhatAChangeReachesGivesTheWholePictureAgain) {
    std::mt19937 random(11);
    for (const StretchRule rule : {StretchRule::software_renderer, StretchRule::llvmpipe}) {
        for (const Case& sample : cases) {
            for (int mode = 0; mode < 3; ++mode) {
                const std::string label =
                    std::string(rule == StretchRule::llvmpipe ? "llvmpipe, " : "software, ") +
                    std::to_string(sample.width) + " x " + std::to_string(sample.height) + ", " +
                    scale_names[mode];
                Image picture = picture_of(sample.picture_width, sample.picture_height, 3);
                const Area area{left, top, sample.width, sample.height};
                Image output(sample.width + left + 4, sample.height + top + 3, guard);
                const Size output_size{output.width, output.height};
                const Stretch stretch(scales[mode], rule, output_size, area, sample.picture_width,
                                      sample.picture_height);
                stretch.draw(picture.pixels.data(), area, output.row(area.y) + area.x,
                             output.pitch());
                // Rectangles anywhere, the corners and single pixels among them, each repainted
                // in a colour of its own; only what each reaches is drawn again.
                for (int change = 0; change < 12; ++change) {
                    platform::PixelRect rect{static_cast<int>(random() % sample.picture_width),
                                             static_cast<int>(random() % sample.picture_height), 1,
                                             1};
                    if (change % 3 != 0) {
                        rect.width =
                            1 + static_cast<int>(random() % (sample.picture_width - rect.x));
                        rect.height =
                            1 + static_cast<int>(random() % (sample.picture_height - rect.y));
                    }
                    if (change == 1) {
                        rect = {sample.picture_width - 1, sample.picture_height - 1, 1, 1};
                    }
                    const uint32_t colour = 0xFF000000u | random();
                    for (int y = rect.y; y < rect.y + rect.height; ++y) {
                        std::fill_n(picture.row(y) + rect.x, rect.width, colour);
                    }
                    const Area reached = stretch.reach(rect);
                    // llvmpipe's filter takes two taps whatever the shrinking, so shrunk by
                    // more than half it passes rows by; what it passes by reaches nothing.
                    if (rule == StretchRule::llvmpipe && reached.width == 0) {
                        continue;
                    }
                    ASSERT_GT(reached.width, 0) << label;
                    stretch.draw(picture.pixels.data(), reached, output.row(reached.y) + reached.x,
                                 output.pitch());
                }
                // SDL's software stretch of the whole, or for llvmpipe's rule the whole drawn at
                // once.
                Image whole(sample.width, sample.height, 0);
                if (rule == StretchRule::software_renderer) {
                    whole = sdl_stretched(picture, scales[mode], sample.width, sample.height);
                } else {
                    Stretch(scales[mode], rule, output_size, area, sample.picture_width,
                            sample.picture_height)
                        .draw(picture.pixels.data(), area, whole.pixels.data(), whole.pitch());
                }
                expect_area_is(output, whole, label);
            }
        }
    }
}

TEST(WindowStretch, AChangeReachesOnlyTheOutputNearIt) {
    // 640 x 480 into 960 x 720: a pixel covers one or two output pixels a direction, and
    // smoothing blends each output pixel from two neighbours at most.
    const Area area{0, 0, 960, 720};
    const platform::PixelRect pixel{100, 50, 1, 1};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(scale_names[mode]);
        const Area reached =
            Stretch(scales[mode], StretchRule::software_renderer, Size{960, 720}, area, 640, 480)
                .reach(pixel);
        EXPECT_GE(reached.x, 148);
        EXPECT_LE(reached.x + reached.width, 153);
        EXPECT_GE(reached.y, 73);
        EXPECT_LE(reached.y + reached.height, 78);
        EXPECT_GE(reached.width, 1);
    }
    EXPECT_LE(
        Stretch(ScaleMode::nearest, StretchRule::software_renderer, Size{960, 720}, area, 640, 480)
            .reach(pixel)
            .width,
        2)
        << "nearest scaling copies a pixel to its own place only";
    EXPECT_EQ(
        Stretch(ScaleMode::nearest, StretchRule::software_renderer, Size{960, 720}, area, 640, 480)
            .reach({0, 0, 0, 5})
            .width,
        0)
        << "an empty change reaches nothing";
}

// A picture whose every pixel says where it is: its column in red and the high bits of blue,
// its row in green and the low bits of blue.
Image coded_picture(int width, int height) {
    Image picture(width, height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.row(y)[x] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 |
                                uint32_t(x >> 8) << 4 | uint32_t(y >> 8);
        }
    }
    return picture;
}
int coded_column(uint32_t pixel) {
    return static_cast<int>((pixel >> 16 & 255) | (pixel >> 4 & 15) << 8);
}
int coded_row(uint32_t pixel) {
    return static_cast<int>((pixel >> 8 & 255) | (pixel & 15) << 8);
}

// One sampled place: an output column or row, counted from the area's edge, and the source
// column or row llvmpipe showed there.
struct Sampled {
    int output, source;
};

// Where llvmpipe's nearest filter showed each picture column and row, as SDL's OpenGL renderer
// drew a coded picture full screen (or in the default window) on Xvfb: the first places where it
// took the next pixel at a tie that SDL's software stretch did not, its neighbours that agree,
// and the last. The same area gives other columns in a window of another size.
struct NearestCase {
    Size screen;
    int picture_height;
    Sampled columns[4], rows[4];
};
const NearestCase nearest_cases[] = {
    {{960, 720},
     480,
     {{480, 320}, {481, 321}, {484, 323}, {959, 639}},
     {{0, 0}, {1, 1}, {4, 3}, {719, 479}}},
    {{800, 600}, 480, {{1, 1}, {2, 2}, {7, 6}, {799, 639}}, {{1, 1}, {2, 2}, {7, 6}, {599, 479}}},
    {{3840, 2160},
     350,
     {{1173, 260}, {1174, 261}, {1444, 321}, {2879, 639}},
     {{628, 101}, {629, 102}, {845, 137}, {2159, 349}}},
    {{700, 900},
     200,
     {{16, 15}, {17, 16}, {52, 48}, {699, 639}},
     {{0, 0}, {1, 0}, {2, 0}, {524, 199}}},
    {{1000, 500},
     200,
     {{332, 319}, {333, 320}, {334, 320}, {666, 639}},
     {{1, 0}, {2, 1}, {7, 3}, {499, 199}}},
};

TEST(WindowStretch, NearestUnderLlvmpipesRuleShowsThePixelsItDid) {
    for (const NearestCase& sample : nearest_cases) {
        const std::string label = std::to_string(sample.screen.width) + " x " +
                                  std::to_string(sample.screen.height) + ", " +
                                  std::to_string(sample.picture_height) + " rows";
        const Area area =
            platform::window::fit_four_by_three(sample.screen.width, sample.screen.height);
        Image picture = coded_picture(640, sample.picture_height);
        Image output(area.width, area.height, guard);
        Stretch(ScaleMode::nearest, StretchRule::llvmpipe, sample.screen, area, 640,
                sample.picture_height)
            .draw(picture.pixels.data(), area, output.pixels.data(), output.pitch());
        for (const Sampled& column : sample.columns) {
            EXPECT_EQ(coded_column(output.row(area.height / 2)[column.output]), column.source)
                << label << ", column " << column.output;
        }
        for (const Sampled& row : sample.rows) {
            EXPECT_EQ(coded_row(output.row(row.output)[area.width / 2]), row.source)
                << label << ", row " << row.output;
        }
    }
}

// Noise, every channel of every pixel unlike its neighbours', so that each weight and each
// rounding shows.
uint32_t noise(int x, int y) {
    uint32_t mixed = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u * 65537u);
    mixed ^= mixed >> 13;
    mixed *= 0x5bd1e995u;
    mixed ^= mixed >> 15;
    return 0xFF000000u | (mixed & 0xFF) << 16 | (mixed & 0xFF00) | (mixed >> 16 & 0xFF);
}

// Output pixels of the 640 x 480 noise smoothed by SDL's OpenGL renderer on llvmpipe, as Xvfb
// showed them: where its 8-bit weights and rounding after each direction part most from SDL's
// software stretch, and the first corner, where both taps are held to the edge.
struct SmoothCase {
    Size screen;
    struct {
        int x, y;
        uint32_t shown;
    } pixels[3];
};
const SmoothCase smooth_cases[] = {
    {{960, 720}, {{314, 296, 0x4d6f65}, {854, 332, 0x3346b7}, {886, 401, 0xad8b8a}}},
    {{1920, 1080}, {{1119, 642, 0x1dd2db}, {1380, 687, 0x1d8eb7}, {0, 0, 0x000000}}},
    {{400, 300}, {{163, 3, 0x43cc3e}, {377, 3, 0x85a16e}, {0, 0, 0x0a5074}}},
    {{1366, 768}, {{1, 0, 0x0e346d}, {3, 0, 0xa5b298}, {1023, 767, 0x2b4951}}},
};

TEST(WindowStretch, SmoothUnderLlvmpipesRuleShowsThePixelsItDid) {
    Image picture(640, 480, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            picture.row(y)[x] = noise(x, y);
        }
    }
    for (const SmoothCase& sample : smooth_cases) {
        const Area area =
            platform::window::fit_four_by_three(sample.screen.width, sample.screen.height);
        Image output(area.width, area.height, guard);
        Stretch(ScaleMode::smooth, StretchRule::llvmpipe, sample.screen, area, 640, 480)
            .draw(picture.pixels.data(), area, output.pixels.data(), output.pitch());
        for (const auto& pixel : sample.pixels) {
            EXPECT_EQ(output.row(pixel.y)[pixel.x] & 0xFFFFFF, pixel.shown)
                << sample.screen.width << " x " << sample.screen.height << ", (" << pixel.x << ", "
                << pixel.y << ")";
        }
    }
}

}  // namespace
