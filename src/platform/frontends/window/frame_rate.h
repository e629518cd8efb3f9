// The frame-rate display of the window front-end: the pictures drawn each second, measured on
// the monotonic clock, and the small digits that show the figure in the window's top left
// corner, in the window's own pixels, over the picture or over the bar beside it. Never in the
// emulated picture, so no snapshot or recording ever shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frontends/window/picture.h"

namespace platform::window {

class FrameRateMeter {
  public:
    // Called with the monotonic time of every picture drawn into the window. Once a second or
    // more has passed since the last figure, the pictures since then make the next one.
    void picture_drawn(int64_t now_nanoseconds);

    // The pictures a second over the last stretch measured, rounded; -1 before the first.
    int per_second() const { return per_second_; }

    // Called while nothing new is drawn (a key wait): a second has passed since the figure was
    // last measured, so the window should be drawn again to show the new one.
    bool due(int64_t now_nanoseconds) const;

  private:
    int64_t stretch_start_ = 0;
    int intervals_ = 0;
    int per_second_ = -1;
};

// Where the figure goes in an output this many pixels high: a black box at the top left corner,
// and the lit rectangles of its digits inside it, drawn with square font pixels of a size that
// grows with the output, so the digits stay small beside the picture but readable.
struct FrameRateLayout {
    Area box;
    std::vector<Area> lit;
};
FrameRateLayout frame_rate_layout(int per_second, int output_height);

}  // namespace platform::window
