// The seven palette effects that colour a scene's entries 1 to colour_count.
#pragma once

#include <cstdint>

// A palette colour value from three 6-bit levels.
constexpr uint32_t palette_colour(int red, int green, int blue) {
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue) << 16;
}

// Called by the frame step at the end of every normal frame while palette_mode is nonzero.
void palette_step();
