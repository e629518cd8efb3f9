/*
 * Measures how many pictures are drawn a second and lays out that figure as rectangles, without
 * drawing anything itself. The meter counts the intervals between pictures until a stretch has
 * lasted a second, then starts the next stretch at that same picture, so no interval is lost. The
 * layout depends only on the figure and the output height.
 */
#include "platform/frontends/window/frame_rate.h"

#include <algorithm>
#include <array>
#include <string>

namespace platform::window {

namespace {

constexpr int64_t nanoseconds_per_second = 1'000'000'000;
// Output rows for each font pixel: 720 rows give digits 15 pixels high.
constexpr int rows_per_font_pixel = 240;
constexpr int glyph_width = 3;
constexpr int glyph_height = 5;

// The digits 0 to 9, a row of three font pixels to a number, bit 2 the leftmost, top row first.
constexpr std::array<std::array<uint8_t, glyph_height>, 10> glyphs = {{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 7, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 1, 1},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
}};

}  // namespace

void FrameRateMeter::picture_drawn(int64_t now) {
    // 0 marks a meter not yet started: the first picture only opens the stretch, as there is no
    // interval before it.
    if (stretch_start_ == 0) {
        stretch_start_ = now;
        intervals_ = 0;
        return;
    }
    ++intervals_;
    const int64_t elapsed = now - stretch_start_;
    if (elapsed >= nanoseconds_per_second) {
        // Half the divisor is added to round to nearest: 61 intervals in 1,016,666,667 ns give 60,
        // where plain division would give 59.
        per_second_ =
            static_cast<int>((intervals_ * nanoseconds_per_second + elapsed / 2) / elapsed);
        stretch_start_ = now;
        intervals_ = 0;
    }
}

bool FrameRateMeter::due(int64_t now) const {
    return stretch_start_ != 0 && now - stretch_start_ >= nanoseconds_per_second;
}

FrameRateLayout frame_rate_layout(int per_second, int output_height) {
    const int size = std::max(1, output_height / rows_per_font_pixel);
    // A negative figure becomes 0, since a minus sign has no glyph to index.
    const std::string digits = std::to_string(std::max(per_second, 0));
    const int count = static_cast<int>(digits.size());
    // A font pixel of black all round, and one between digits.
    FrameRateLayout layout;
    // For "60" at 720 rows, size is 3 and the box is (2 * 4 + 1) * 3 = 27 wide and 7 * 3 = 21
    // high.
    layout.box = Area{0, 0, (count * (glyph_width + 1) + 1) * size, (glyph_height + 2) * size};
    for (int index = 0; index < count; ++index) {
        const auto& glyph = glyphs[digits[index] - '0'];
        const int left = (1 + index * (glyph_width + 1)) * size;
        for (int row = 0; row < glyph_height; ++row) {
            for (int column = 0; column < glyph_width; ++column) {
                if ((glyph[row] >> (glyph_width - 1 - column) & 1) != 0) {
                    layout.lit.push_back(Area{left + column * size, (1 + row) * size, size, size});
                }
            }
        }
    }
    return layout;
}

}  // namespace platform::window
