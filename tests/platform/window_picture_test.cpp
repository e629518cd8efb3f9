// The window's picture: the 4:3 area in outputs of every shape, sharp scaling's in-between
// size, and the framebuffer seen through the palette as ARGB.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/window/picture.h"

namespace platform::window {

std::ostream& operator<<(std::ostream& out, const Area& area) {
    return out << area.width << " x " << area.height << " at (" << area.x << ", " << area.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << " x " << size.height;
}

}  // namespace platform::window

namespace {

using platform::window::Area;
using platform::window::fit_four_by_three;
using platform::window::Size;

struct FitCase {
    int width, height;
    Area expected;
};

TEST(FourByThreeArea, FillsOneDirectionAndCentresTheBarsInTheOther) {
    const FitCase cases[] = {
        {960, 720, {0, 0, 960, 720}},        // already 4:3: no bars
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {1000, 500, {166, 0, 667, 500}},     // 666.67 rounds up; the odd pixel goes right
        {600, 700, {0, 125, 600, 450}},      // tall: bars above and below
        {640, 961, {0, 240, 640, 480}},      // the odd pixel goes below
        {801, 600, {0, 0, 800, 600}},        // one pixel too wide: a 1-pixel bar on the right
        {3, 2, {0, 0, 3, 2}},                // 2.67 rounds to 3, which still fits
        {1, 1, {0, 0, 1, 1}},
        {0, 720, {0, 0, 0, 0}},
        {960, -1, {0, 0, 0, 0}},
    };
    for (const FitCase& sample : cases) {
        EXPECT_EQ(fit_four_by_three(sample.width, sample.height), sample.expected)
            << sample.width << " x " << sample.height;
    }
}

TEST(FourByThreeArea, IsAlwaysInsideCentredAndWithinAPixelOfFourByThree) {
    for (int width = 1; width <= 400; width += 7) {
        for (int height = 1; height <= 400; height += 3) {
            const Area area = fit_four_by_three(width, height);
            ASSERT_GE(area.x, 0);
            ASSERT_GE(area.y, 0);
            ASSERT_LE(area.x + area.width, width);
            ASSERT_LE(area.y + area.height, height);
            // One side always fills the output; the bars on the other differ by at most one.
            ASSERT_TRUE(area.width == width || area.height == height) << width << " x " << height;
            ASSERT_LE(std::abs((width - area.x - area.width) - area.x), 1);
            ASSERT_LE(std::abs((height - area.y - area.height) - area.y), 1);
            // Rounded to the nearest pixel: the long side is within half a pixel of 4:3 of the
            // short one, unless the output itself stops it.
            if (area.height == height && area.width < width) {
                ASSERT_LE(std::abs(area.width * 3 - area.height * 4), 2)
                    << width << " x " << height;
            }
            if (area.width == width && area.height < height) {
                ASSERT_LE(std::abs(area.height * 8 - area.width * 6), 4)
                    << width << " x " << height;
            }
        }
    }
}

TEST(SharpScaling, EnlargesByTheLargestWholeFactorsThatFit) {
    struct Case {
        Area area;
        int picture_height;
        Size expected;
    };
    const Case cases[] = {
        {{240, 0, 1440, 1080}, 480, {1280, 960}},  // 2.25 x 2.25: 2 x 2
        {{0, 0, 960, 720}, 200, {640, 600}},       // 1.5 x 3.6: 1 x 3
        {{0, 0, 1280, 960}, 480, {1280, 960}},     // exactly 2 x 2: nothing left to smooth
        {{0, 0, 320, 240}, 350, {640, 350}},       // smaller than the picture: never below 1
    };
    for (const Case& sample : cases) {
        EXPECT_EQ(platform::window::sharp_intermediate(sample.area, 640, sample.picture_height),
                  sample.expected)
            << sample.area << ", picture height " << sample.picture_height;
    }
}

// The framebuffer through the palette, read back from a buffer whose rows are wider than the
// picture, as a texture's may be.
std::vector<uint32_t> converted(const platform::Picture& picture, int pitch_pixels) {
    std::vector<uint32_t> target(static_cast<size_t>(pitch_pixels) * picture.height, 0xDEADBEEF);
    platform::window::convert_picture(picture, {0, 0, picture.width, picture.height}, target.data(),
                                      pitch_pixels * 4);
    return target;
}

TEST(PictureConversion, WidensSixBitLevelsAndRecoloursLinesAlreadyDrawn) {
    platform::Adapter adapter(platform::AdapterKind::vga);
    ASSERT_TRUE(adapter.select_mode(18));
    adapter.set_draw_colour(5);
    adapter.move_to(10, 3);
    adapter.line_to(20, 3);
    adapter.set_palette(5, 0x3F | 0x15 << 8 | 0x01 << 16);
    adapter.set_palette(0, 0x20 << 8);

    std::vector<uint32_t> argb = converted(adapter.picture(), 650);
    // (v x 255 + 31) / 63: 63 -> 255, 21 -> 85, 1 -> 4, 32 -> 130; always opaque.
    EXPECT_EQ(argb[3 * 650 + 15], 0xFFFF5504u);
    EXPECT_EQ(argb[3 * 650 + 9], 0xFF008200u);
    EXPECT_EQ(argb[479 * 650 + 639], 0xFF008200u);
    EXPECT_EQ(argb[3 * 650 + 640], 0xDEADBEEFu) << "wrote past the picture's row";

    // The same pixels seen through a changed palette: the line already drawn changes colour.
    adapter.set_palette(5, 0x3F << 16);
    argb = converted(adapter.picture(), 650);
    EXPECT_EQ(argb[3 * 650 + 15], 0xFF0000FFu);
    EXPECT_EQ(argb[3 * 650 + 20], 0xFF0000FFu);
    EXPECT_EQ(argb[3 * 650 + 21], 0xFF008200u);
}

TEST(PictureConversion, ConvertsOddWidthsAndKeepsStrayBytesInsideThePalette) {
    // Five pixels a row: the conversion takes two at a time, so the last one is on its own.
    const std::array<uint8_t, 10> pixels = {0, 1, 2, 3, 4, 0x14, 15, 14, 13, 0xFF};
    platform::Picture picture{};
    picture.width = 5;
    picture.height = 2;
    picture.pixels = pixels.data();
    for (int index = 0; index < platform::palette_size; ++index) {
        picture.colours[index] = platform::Rgb{static_cast<uint8_t>(index * 16), 1, 2};
    }
    const std::vector<uint32_t> argb = converted(picture, 6);
    const uint32_t expected[12] = {0xFF000102, 0xFF100102, 0xFF200102, 0xFF300102,
                                   0xFF400102, 0xDEADBEEF, 0xFF400102, 0xFFF00102,
                                   0xFFE00102, 0xFFD00102, 0xFFF00102, 0xDEADBEEF};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(argb[i], expected[i]) << "pixel " << i;
    }
}

TEST(PictureConversion, ARectangleLandsAtTheStartOfItsTarget) {
    platform::Adapter adapter(platform::AdapterKind::cga);
    ASSERT_TRUE(adapter.select_mode(6));
    adapter.move_to(0, 7);
    adapter.line_to(639, 7);
    adapter.move_to(101, 0);
    adapter.line_to(101, 199);
    // Three columns from an odd one, as a changed rectangle may start and end anywhere.
    std::vector<uint32_t> rect(4 * 2, 0xDEADBEEF);
    platform::window::convert_picture(adapter.picture(), {99, 6, 3, 2}, rect.data(), 4 * 4);
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, untouched = 0xDEADBEEFu;
    const uint32_t expected[8] = {black, black, white, untouched,   // row 6: the upright line
                                  white, white, white, untouched};  // row 7: the level one
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rect[i], expected[i]) << "pixel " << i;
    }
}

}  // namespace
