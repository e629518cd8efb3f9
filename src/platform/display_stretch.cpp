/*
 * Builds an RGB image from a palette picture: source_row picks the picture row for each display
 * row, and each index in it becomes three colour bytes, with no scaling across.
 */
#include "platform/display_stretch.h"

#include <algorithm>
#include <cstddef>

namespace platform {

std::vector<uint8_t> stretch_to_display(const Picture& picture) {
    std::vector<uint8_t> image(static_cast<size_t>(display_width) * display_height * 3, 0);
    if (picture.pixels == nullptr || picture.height <= 0 || picture.width <= 0) {
        return image;
    }
    // A wider picture is cut at the right; a narrower one leaves black there, since the image
    // starts zeroed.
    const int width = std::min(picture.width, display_width);
    for (int y = 0; y < display_height; ++y) {
        // Rows lie picture.width apart even when fewer pixels are copied. With 200 rows, display
        // rows 0 to 2 show row 0 and row 479 shows 199, the last.
        const uint8_t* source =
            picture.pixels + static_cast<size_t>(source_row(y, picture.height)) * picture.width;
        uint8_t* target = image.data() + static_cast<size_t>(y) * display_width * 3;
        for (int x = 0; x < width; ++x) {
            // Only palette indices reach here; the mask keeps a stray byte inside the palette.
            const Rgb& colour = picture.colours[source[x] & (palette_size - 1)];
            target[x * 3] = colour.red;
            target[x * 3 + 1] = colour.green;
            target[x * 3 + 2] = colour.blue;
        }
    }
    return image;
}

}  // namespace platform
