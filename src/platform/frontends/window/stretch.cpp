#include "platform/frontends/window/stretch.h"

#include <algorithm>
#include <cstring>

namespace platform::window {

namespace {

// SDL's stretches count in 16.16 fixed point, and blend with weights of 7 bits.
constexpr int fraction_bits = 16;
constexpr int weight_bits = 7;
constexpr int full_weight = 1 << weight_bits;

Tap single(int index) {
    return Tap{static_cast<int16_t>(index), static_cast<int16_t>(index), 0};
}

// A blend where both columns count; one that only one does is that one alone, which gives the
// same pixel, so that rows and columns that copy are seen to copy.
Tap blend(int first, int second, int weight) {
    if (first == second || weight == 0) {
        return single(first);
    }
    if (weight == full_weight) {
        return single(second);
    }
    return Tap{static_cast<int16_t>(first), static_cast<int16_t>(second),
               static_cast<uint8_t>(weight)};
}

Stretch::Lanes lanes(uint32_t pixel) {
    return Stretch::Lanes{(pixel & 0xFFu) | (uint64_t{pixel >> 16 & 0xFFu} << 32),
                          (pixel >> 8 & 0xFFu) | (uint64_t{pixel >> 24} << 32)};
}

Stretch::Lanes weigh(const Stretch::Lanes& first, const Stretch::Lanes& second, uint32_t weight) {
    return Stretch::Lanes{first.blue_red * (full_weight - weight) + second.blue_red * weight,
                          first.green_alpha * (full_weight - weight) + second.green_alpha * weight};
}

// The blend of the rows, then of the columns, shifted once at the end, as SDL's SSE2 stretch
// rounds it.
uint32_t packed(const Stretch::Lanes& blended) {
    constexpr uint64_t channel = 0x000000FF000000FFull;
    const uint64_t blue_red = blended.blue_red >> (2 * weight_bits) & channel;
    const uint64_t green_alpha = blended.green_alpha >> (2 * weight_bits) & channel;
    return static_cast<uint32_t>(blue_red | blue_red >> 16 | green_alpha << 8 | green_alpha >> 8);
}

}  // namespace

std::vector<Tap> nearest_taps(int source_size, int output_size) {
    // A step of source pixels for each output pixel, starting half a step in.
    const uint64_t step = (uint64_t(source_size) << fraction_bits) / output_size;
    std::vector<Tap> taps;
    taps.reserve(output_size);
    for (uint64_t position = step / 2; taps.size() < size_t(output_size); position += step) {
        taps.push_back(single(static_cast<int>(position >> fraction_bits)));
    }
    return taps;
}

std::vector<Tap> smooth_taps(int source_size, int output_size) {
    const int64_t step = (int64_t{source_size} << fraction_bits) / output_size;
    // Each output pixel's centre in source pixels, less half a source pixel, so that the
    // integer part is the left neighbour and the fraction the weight of the right one.
    constexpr int64_t half = int64_t{1} << (fraction_bits - 1);
    const int64_t start = ((step * half + half) >> fraction_bits) - half;
    std::vector<Tap> taps;
    taps.reserve(output_size);
    for (int64_t position = start; taps.size() < size_t(output_size); position += step) {
        const int64_t index = position >> fraction_bits;
        if (position < 0) {
            taps.push_back(single(0));
        } else if (index > source_size - 2) {
            taps.push_back(single(source_size - 1));
        } else {
            const int weight =
                static_cast<int>(position >> (fraction_bits - weight_bits)) & (full_weight - 1);
            taps.push_back(blend(static_cast<int>(index), static_cast<int>(index) + 1, weight));
        }
    }
    return taps;
}

std::vector<Tap> sharp_taps(int source_size, int intermediate_size, int output_size) {
    const std::vector<Tap> copied = nearest_taps(source_size, intermediate_size);
    std::vector<Tap> taps = smooth_taps(intermediate_size, output_size);
    for (Tap& tap : taps) {
        tap = blend(copied[tap.first].first, copied[tap.second].first, tap.weight);
    }
    return taps;
}

Stretch::Stretch(ScaleMode scale, const Area& area, int picture_width, int picture_height)
    : area_(area), picture_width_(picture_width) {
    if (area.width <= 0 || area.height <= 0 || picture_width <= 0 || picture_height <= 0) {
        area_ = Area{0, 0, 0, 0};
        return;
    }
    if (scale == ScaleMode::sharp) {
        const Size intermediate = sharp_intermediate(area, picture_width, picture_height);
        columns_ = sharp_taps(picture_width, intermediate.width, area.width);
        rows_ = sharp_taps(picture_height, intermediate.height, area.height);
    } else if (scale == ScaleMode::nearest && area.width >= picture_width &&
               area.height >= picture_height) {
        columns_ = nearest_taps(picture_width, area.width);
        rows_ = nearest_taps(picture_height, area.height);
    } else {
        // Nearest scaling only ever enlarges: shrinking by it would drop whole rows or columns,
        // and with them the lines a wireframe is made of. Below full size the picture is
        // smoothed.
        columns_ = smooth_taps(picture_width, area.width);
        rows_ = smooth_taps(picture_height, area.height);
    }
    const auto blending = [](const Tap& tap) { return tap.weight != 0; };
    blends_ = std::any_of(columns_.begin(), columns_.end(), blending) ||
              std::any_of(rows_.begin(), rows_.end(), blending);
}

Area Stretch::reach(const PixelRect& changed) const {
    // Both columns of each tap only grow along the output, so the output pixels that read any
    // of the changed ones run from the first whose second reaches them to the last whose first
    // does.
    const auto span = [](const std::vector<Tap>& taps, int low, int high, int& from, int& to) {
        from = static_cast<int>(
            std::partition_point(taps.begin(), taps.end(),
                                 [&](const Tap& tap) { return tap.second < low; }) -
            taps.begin());
        to = static_cast<int>(
            std::partition_point(taps.begin(), taps.end(),
                                 [&](const Tap& tap) { return tap.first <= high; }) -
            taps.begin());
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    span(columns_, changed.x, changed.x + changed.width - 1, left, right);
    span(rows_, changed.y, changed.y + changed.height - 1, top, bottom);
    if (changed.width <= 0 || changed.height <= 0 || left >= right || top >= bottom) {
        return Area{0, 0, 0, 0};
    }
    return Area{area_.x + left, area_.y + top, right - left, bottom - top};
}

void Stretch::draw(const uint32_t* picture, const Area& region, uint32_t* target,
                   int target_pitch) const {
    const auto output_row = [&](int y) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) +
                                           static_cast<ptrdiff_t>(y - region.y) * target_pitch);
    };
    const Tap* columns = columns_.data() + (region.x - area_.x);
    for (int y = region.y; y < region.y + region.height; ++y) {
        const Tap& row = rows_[y - area_.y];
        uint32_t* output = output_row(y);
        // Enlarged rows that show the same source rows are the same row again.
        if (y > region.y && row == rows_[y - 1 - area_.y]) {
            std::memcpy(output, output_row(y - 1), sizeof(uint32_t) * region.width);
            continue;
        }
        const uint32_t* first = picture + static_cast<ptrdiff_t>(row.first) * picture_width_;
        if (!blends_) {
            for (int x = 0; x < region.width; ++x) {
                output[x] = first[columns[x].first];
            }
            continue;
        }
        // The rows blended first, once for each source column the region reads, then the
        // columns, from those.
        const uint32_t* second = picture + static_cast<ptrdiff_t>(row.second) * picture_width_;
        const int low = columns[0].first, high = columns[region.width - 1].second;
        blended_rows_.resize(high - low + 1);
        for (int column = low; column <= high; ++column) {
            blended_rows_[column - low] =
                weigh(lanes(first[column]), lanes(second[column]), row.weight);
        }
        const Stretch::Lanes* blended = blended_rows_.data() - low;
        for (int x = 0; x < region.width; ++x) {
            const Tap& column = columns[x];
            output[x] = packed(weigh(blended[column.first], blended[column.second], column.weight));
        }
    }
}

}  // namespace platform::window
