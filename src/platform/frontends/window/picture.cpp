#include "platform/frontends/window/picture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::window {

Area fit_four_by_three(int output_width, int output_height) {
    if (output_width <= 0 || output_height <= 0) {
        return Area{0, 0, 0, 0};
    }
    // Wider than 4:3: the height is full and bars go left and right; otherwise the width is.
    // Rounded to the nearest pixel, so 1000 x 500 gives 667 rather than a bar one pixel wider.
    const int64_t width = output_width, height = output_height;
    if (width * 3 >= height * 4) {
        const int fitted = static_cast<int>(std::min<int64_t>((height * 8 + 3) / 6, width));
        return Area{(output_width - fitted) / 2, 0, fitted, output_height};
    }
    const int fitted = static_cast<int>(std::min<int64_t>((width * 6 + 4) / 8, height));
    return Area{0, (output_height - fitted) / 2, output_width, fitted};
}

Size sharp_intermediate(const Area& area, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0) {
        return Size{0, 0};
    }
    const int across = std::max(1, area.width / picture_width);
    const int down = std::max(1, area.height / picture_height);
    return Size{picture_width * across, picture_height * down};
}

void convert_picture(const Picture& picture, const PixelRect& rect, uint32_t* target, int pitch) {
    std::array<uint32_t, palette_size> shown{};
    for (int index = 0; index < palette_size; ++index) {
        shown[index] = argb(picture.colours[index]);
    }
    // Two pixels a look-up, from a table of every pair of entries, which halves the work of
    // the pass over every changed pixel.
    std::array<uint64_t, palette_size * palette_size> pairs{};
    for (int first = 0; first < palette_size; ++first) {
        for (int second = 0; second < palette_size; ++second) {
            const uint32_t both[2] = {shown[first], shown[second]};
            std::memcpy(&pairs[first | second << 4], both, sizeof both);
        }
    }
    // The masks keep a stray byte inside the palette rather than outside the tables.
    constexpr uint8_t mask = palette_size - 1;
    for (int y = 0; y < rect.height; ++y) {
        const uint8_t* source =
            picture.pixels + static_cast<size_t>(rect.y + y) * picture.width + rect.x;
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) +
                                                    static_cast<size_t>(y) * pitch);
        int x = 0;
        for (; x + 1 < rect.width; x += 2) {
            const uint64_t both = pairs[(source[x] & mask) | (source[x + 1] & mask) << 4];
            std::memcpy(row + x, &both, sizeof both);
        }
        if (x < rect.width) {
            row[x] = shown[source[x] & mask];
        }
    }
}

}  // namespace platform::window
