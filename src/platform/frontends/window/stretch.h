// The window's own scaling, for where no GPU draws: the picture enlarged (or shrunk) into the
// 4:3 area exactly as the renderer SDL would have used scaled it, but a rectangle at a time, so
// that a picture costs what changed in it rather than the whole window.
//
// Every output column samples the picture at the columns and weight that renderer gives it (and
// every output row likewise), and blends them with its rounding, so each pixel comes out as it
// did when the renderer stretched the whole picture: nearest copies pixels, smooth blends the two
// neighbours, sharp copies to a whole multiple first and blends only from there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frontends/window/picture.h"
#include "platform/options.h"
#include "platform/picture.h"

namespace platform::window {

// Whose scaling is repeated. SDL's software renderer (asked for by name, and in a foreign
// window) counts in 16.16 fixed point and blends with 7-bit weights, rounding once at the end.
// Its OpenGL renderer on Mesa's llvmpipe, SDL's own choice where no GPU is (Xvfb, virtual
// machines), samples where llvmpipe's float setup of the picture's two triangles puts each pixel
// centre, and blends with 8-bit weights, rounding after each direction.
enum class StretchRule { software_renderer, llvmpipe };

// What one output column (or row) shows: the source columns first and second, blended with
// second weighing weight 128ths (256ths under llvmpipe's rule). Where only one counts, both are
// it and weight is 0.
struct Tap {
    int16_t first, second;
    uint8_t weight;
    friend bool operator==(const Tap&, const Tap&) = default;
};

class Stretch {
  public:
    // The picture, picture_width x picture_height, into area of an output (a window) of
    // output_size, as scale says and as rule's renderer scaled it; only llvmpipe's rule depends
    // on where the area lies in the output.
    Stretch(ScaleMode scale, StretchRule rule, const Size& output_size, const Area& area,
            int picture_width, int picture_height);
    Stretch() = default;

    const Area& area() const { return area_; }

    // Called with each rectangle of the picture that changed: the output pixels, in output
    // coordinates, that show anything of it. Empty (width 0) when none does.
    Area reach(const PixelRect& changed) const;

    // Called for each reached rectangle: writes the output pixels of region, which lies inside
    // the area, from the picture as 32-bit pixels, picture_width a row, into target, where the
    // region's top left corner goes, rows target_pitch bytes apart.
    void draw(const uint32_t* picture, const Area& region, uint32_t* target,
              int target_pitch) const;

  private:
    Area area_{0, 0, 0, 0};
    int picture_width_ = 0;
    StretchRule rule_ = StretchRule::software_renderer;
    // Whether any tap blends; nearest scaling only copies.
    bool blends_ = false;
    std::vector<Tap> columns_, rows_;
    // Two source rows blended across to the columns of the region being drawn (each channel
    // in 128ths not yet rounded, or under llvmpipe's rule rounded to 8 bits), and which rows
    // they are (-1 for none): kept from one output row to the next.
    mutable std::array<std::vector<uint16_t>, 2> blended_rows_;
    mutable std::array<int, 2> cached_rows_{-1, -1};
    // The source row being blended, its channels spread apart.
    mutable std::vector<uint64_t> spread_row_;
};

}  // namespace platform::window
