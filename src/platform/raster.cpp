// Line rasterising for the adapter.
//
// A line is walked along its major axis (the one it is longer on) from the first end, one pixel a
// step, i = 0 .. length. At step i its minor coordinate has moved
//     q(i) = floor((2 i minor + length) / (2 length))
// pixels: i * minor / length rounded to the nearest, halves away from the first end. That rule
// gives both ends exactly and depends on nothing but the two ends, so the same line drawn again
// sets the same pixels. Clipping uses the same rule backwards: it finds the first and last step
// whose pixel lies on the screen and walks only those, starting from the error term that the
// full walk would have had there. Coordinates come from 16-bit values, so a line may run tens of
// thousands of pixels off the screen; 64-bit arithmetic keeps every product exact.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/adapter.h"

namespace platform {

namespace {

int64_t floor_div(int64_t numerator, int64_t denominator) {  // denominator > 0
    int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

int64_t ceil_div(int64_t numerator, int64_t denominator) {  // denominator > 0
    return -floor_div(-numerator, denominator);
}

// The steps whose coordinate start + direction * offset(i) lies in 0 .. size - 1, narrowed into
// [low, high], for a coordinate that moves by one a step.
void clip_major(int64_t start, int direction, int64_t size, int64_t& low, int64_t& high) {
    if (direction > 0) {
        low = std::max(low, -start);
        high = std::min(high, size - 1 - start);
    } else {
        low = std::max(low, start - (size - 1));
        high = std::min(high, start);
    }
}

// The same for the minor coordinate, which moves by q(i).
void clip_minor(int64_t start, int direction, int64_t size, int64_t length, int64_t minor,
                int64_t& low, int64_t& high) {
    const int64_t q_low = direction > 0 ? -start : start - (size - 1);
    const int64_t q_high = direction > 0 ? size - 1 - start : start;
    if (minor == 0) {
        if (q_low > 0 || q_high < 0) {
            high = low - 1;
        }
        return;
    }
    // q(i) >= q_low  <=>  2 i minor + length >= 2 length q_low
    low = std::max(low, ceil_div(2 * length * q_low - length, 2 * minor));
    // q(i) <= q_high  <=>  2 i minor + length <= 2 length (q_high + 1) - 1
    high = std::min(high, floor_div(2 * length * (q_high + 1) - 1 - length, 2 * minor));
}

}  // namespace

DrawnSegment rasterise_line(uint8_t* pixels, int width, int height, int x1, int y1, int x2, int y2,
                            uint8_t colour) {
    if (width <= 0 || height <= 0) {
        return DrawnSegment{};
    }
    const int64_t dx = int64_t{x2} - x1;
    const int64_t dy = int64_t{y2} - y1;
    const int x_direction = dx < 0 ? -1 : 1;
    const int y_direction = dy < 0 ? -1 : 1;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);

    const int64_t length = x_major ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = x_major ? std::llabs(dy) : std::llabs(dx);

    int64_t low = 0;
    int64_t high = length;
    if (x_major) {
        clip_major(x1, x_direction, width, low, high);
        clip_minor(y1, y_direction, height, length, minor, low, high);
    } else {
        clip_major(y1, y_direction, height, low, high);
        clip_minor(x1, x_direction, width, length, minor, low, high);
    }
    if (low > high) {
        return DrawnSegment{};
    }
    if (length == 0) {  // a single point, and on the screen
        pixels[static_cast<ptrdiff_t>(y1) * width + x1] = colour;
        return DrawnSegment{true, x1, y1, x1, y1};
    }

    // Where the full walk would be at step low: the minor offset and its remainder.
    const int64_t twice_length = 2 * length;
    const int64_t twice_minor = 2 * minor;
    const int64_t error_at_low = 2 * low * minor + length;
    const int64_t minor_at_low = error_at_low / twice_length;
    int64_t remainder = error_at_low % twice_length;

    int64_t x = x1;
    int64_t y = y1;
    ptrdiff_t major_step;
    ptrdiff_t minor_step;
    if (x_major) {
        x += x_direction * low;
        y += y_direction * minor_at_low;
        major_step = x_direction;
        minor_step = static_cast<ptrdiff_t>(y_direction) * width;
    } else {
        y += y_direction * low;
        x += x_direction * minor_at_low;
        major_step = static_cast<ptrdiff_t>(y_direction) * width;
        minor_step = x_direction;
    }

    // Plain incremental stepping from here: an index, not a pointer, because after the last
    // pixel the next position may lie outside the buffer.
    ptrdiff_t index = static_cast<ptrdiff_t>(y) * width + static_cast<ptrdiff_t>(x);
    for (int64_t steps = high - low + 1; steps > 0; --steps) {
        pixels[index] = colour;
        index += major_step;
        remainder += twice_minor;
        if (remainder >= twice_length) {
            remainder -= twice_length;
            index += minor_step;
        }
    }
    // The last pixel set, by the same rule, for whoever keeps track of what changed.
    const int64_t minor_at_high = (2 * high * minor + length) / twice_length;
    DrawnSegment drawn{true, static_cast<int>(x), static_cast<int>(y), 0, 0};
    if (x_major) {
        drawn.last_x = static_cast<int>(x1 + x_direction * high);
        drawn.last_y = static_cast<int>(y1 + y_direction * minor_at_high);
    } else {
        drawn.last_y = static_cast<int>(y1 + y_direction * high);
        drawn.last_x = static_cast<int>(x1 + x_direction * minor_at_high);
    }

    return drawn;
}

}  // namespace platform
