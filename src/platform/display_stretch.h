// The picture as a 4:3 display shows it: 640 x 480, the 350- and 200-line modes stretched to the
// full height as the monitor stretched them. Used by every output that shows a picture as a
// file (the PNG snapshot, the browser's picture, the GIF recording), so they all agree.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace platform {

inline constexpr int display_width = 640;
inline constexpr int display_height = 480;

// The picture row that display row y shows: y x height / 480.
constexpr int source_row(int display_y, int picture_height) {
    return display_y * picture_height / display_height;
}

// The picture as display_width x display_height RGB, three bytes a pixel, row by row. Text
// mode, which has no picture, gives a black image.
std::vector<uint8_t> stretch_to_display(const Picture& picture);

}  // namespace platform
