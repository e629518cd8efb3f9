// How the window front-end turns the adapter's picture into what the desktop shows: the 4:3 area
// the picture fills in a window of any shape, the in-between size that sharp scaling enlarges
// to, and the indexed framebuffer seen through the palette as 32-bit ARGB.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// Called at every shown picture whose serial has changed: writes row_count rows of the picture
// from first_row on, picture.width ARGB pixels each, into target (where first_row goes), rows
// pitch bytes apart, each framebuffer index looked up in the picture's colours as they are now.
void convert_picture(const Picture& picture, uint32_t* target, int pitch, int first_row,
                     int row_count);

// Rows first to first + count - 1.
struct RowBand {
    int first, count;
    friend bool operator==(const RowBand&, const RowBand&) = default;
};

// Which rows of a picture need converting again: a wireframe changes only some rows from one
// picture to the next, unless its colours change, and then every row does.
class ChangedRows {
  public:
    // Called with every picture about to be converted; remembers it for the next call. The
    // band from the first row that differs from the last picture to the last such row, all of
    // them after a change of colours or size, or after forget(); none when nothing differs.
    RowBand update(const Picture& picture);
    // Called when what was converted is lost (a new texture): the next band is the whole.
    void forget() { known_ = false; }

  private:
    bool known_ = false;
    int width_ = 0, height_ = 0;
    std::array<Rgb, palette_size> colours_{};
    std::vector<uint8_t> pixels_;
};

}  // namespace platform::window
