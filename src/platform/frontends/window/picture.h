// How the window front-end turns the adapter's picture into what the desktop shows: the 4:3 area
// the picture fills in a window of any shape, the in-between size that sharp scaling enlarges
// to, and the indexed framebuffer seen through the palette as 32-bit ARGB.
#pragma once

#include <cstdint>

#include "platform/adapter.h"

namespace platform::window {

// A rectangle in output pixels, (x, y) its top left corner.
struct Area {
    int x, y, width, height;
    friend bool operator==(const Area&, const Area&) = default;
};

// Called at every shown picture: the largest 4:3 area that fits in an output of this size,
// centred, so what is left over becomes equal black bars on two opposite sides. The original
// monitor showed every mode on the same 4:3 tube, so the mode's pixel count plays no part.
// Empty for an output with no pixels.
Area fit_four_by_three(int output_width, int output_height);

struct Size {
    int width, height;
    friend bool operator==(const Size&, const Size&) = default;
};

// Sharp scaling: the picture is first enlarged by the largest whole factor in each direction
// that still fits the area (at least 1), without smoothing, and only the remaining fraction is
// smoothed. Pixels stay crisp and none comes out wider than its neighbours.
Size sharp_intermediate(const Area& area, int picture_width, int picture_height);

// The ARGB value, opaque, of a colour as the monitor shows it.
constexpr uint32_t argb(Rgb colour) {
    return 0xFF000000u | uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
}

// Called for each rectangle of a shown picture that may have changed: writes its pixels as ARGB
// into target, where the rectangle's top left corner goes, rows pitch bytes apart, each
// framebuffer index looked up in the picture's colours as they are now.
void convert_picture(const Picture& picture, const PixelRect& rect, uint32_t* target, int pitch);

}  // namespace platform::window
