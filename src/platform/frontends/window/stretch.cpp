#include "platform/frontends/window/stretch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::window {

namespace {

// SDL's stretches count in 16.16 fixed point, and blend with weights of 7 bits.
constexpr int fraction_bits = 16;
constexpr int weight_bits = 7;
constexpr int full_weight = 1 << weight_bits;
// llvmpipe's linear filter weighs in 256ths.
constexpr int llvmpipe_weight_bits = 8;
constexpr int llvmpipe_full_weight = 1 << llvmpipe_weight_bits;

// How a rule's blends count: the weight of one whole pixel, and what is added and how far it
// is shifted after blending across (nothing, under SDL's rule, which keeps the whole sums) and
// after blending down.
struct Blending {
    int full_weight;
    int across_rounding, across_shift;
    int down_rounding, down_shift;
};
constexpr Blending software_blending{full_weight, 0, 0, 0, 2 * weight_bits};
constexpr Blending llvmpipe_blending{llvmpipe_full_weight, llvmpipe_full_weight / 2,
                                     llvmpipe_weight_bits, llvmpipe_full_weight / 2,
                                     llvmpipe_weight_bits};

Tap single(int index) {
    return Tap{static_cast<int16_t>(index), static_cast<int16_t>(index), 0};
}

// A blend where both columns count; one that only one does is that one alone, which gives the
// same pixel under either rule, so that rows and columns that copy are seen to copy.
Tap blend(int first, int second, int weight, int whole = full_weight) {
    if (first == second || weight == 0) {
        return single(first);
    }
    if (weight == whole) {
        return single(second);
    }
    return Tap{static_cast<int16_t>(first), static_cast<int16_t>(second),
               static_cast<uint8_t>(weight)};
}

// A pixel's four channels, each in a 16-bit lane of its own, lowest first: weighing all four
// is then one multiplication, with room for 255 x 256 and the rounding in every lane.
uint64_t spread(uint32_t pixel) {
    return (pixel & 0xFFu) | uint64_t{pixel & 0xFF00u} << 8 | uint64_t{pixel & 0xFF0000u} << 16 |
           uint64_t{pixel & 0xFF000000u} << 24;
}

// One source row blended across to the output columns: each channel of each output pixel,
// channel by channel from the lowest, weighed as the column taps say: in 128ths and not yet
// shifted, as SDL's stretch blends before it rounds, or rounded to 8 bits, as llvmpipe's filter
// does. spread_row has room for the source columns read. The rule is fixed when compiled, so
// that what it leaves out costs nothing.
template <Blending blending>
void blend_columns(const uint32_t* source, const Tap* columns, int width, uint64_t* spread_row,
                   uint16_t* blended) {
    const int low = columns[0].first, high = columns[width - 1].second;
    for (int column = low; column <= high; ++column) {
        spread_row[column - low] = spread(source[column]);
    }
    constexpr uint64_t every_lane = 0x0001000100010001;
    constexpr uint64_t rounding = every_lane * static_cast<uint64_t>(blending.across_rounding);
    constexpr uint64_t kept = every_lane * (0xFFFFu >> blending.across_shift);
    for (int x = 0; x < width; ++x) {
        const Tap& tap = columns[x];
        const uint64_t sums = ((spread_row[tap.first - low] *
                                    static_cast<uint64_t>(blending.full_weight - tap.weight) +
                                spread_row[tap.second - low] * tap.weight + rounding) >>
                               blending.across_shift) &
                              kept;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(blended + 4 * x, &sums, sizeof sums);
        } else {
            for (int channel = 0; channel < 4; ++channel) {
                blended[4 * x + channel] = static_cast<uint16_t>(sums >> (16 * channel));
            }
        }
    }
}

// Two blended source rows blended down to an output row and shifted: under SDL's rule each
// channel is then the whole weighed sum of its four source pixels rounded down, as SDL's SSE2
// stretch gives it; under llvmpipe's, the two rounded rows blended and rounded again.
template <Blending blending>
void blend_rows(const uint16_t* upper, const uint16_t* lower, uint32_t weight, int width,
                uint32_t* output) {
    const uint32_t upper_weight = static_cast<uint32_t>(blending.full_weight) - weight;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: each channel's two sums multiplied by their weights and added
    // in one step, as pairs of 16-bit lanes.
    const __m128i weights = _mm_set1_epi32(static_cast<int>(weight << 16 | upper_weight));
    const __m128i rounding = _mm_set1_epi32(blending.down_rounding);
    for (; x + 4 <= width; x += 4) {
        const __m128i first_upper =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * x));
        const __m128i first_lower =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * x));
        const __m128i second_upper =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * x + 8));
        const __m128i second_lower =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * x + 8));
        const auto pixel = [&](__m128i upper_half, __m128i lower_half) {
            return _mm_srli_epi32(
                _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(upper_half, lower_half), weights),
                              rounding),
                blending.down_shift);
        };
        const auto next_pixel = [&](__m128i upper_half, __m128i lower_half) {
            return _mm_srli_epi32(
                _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(upper_half, lower_half), weights),
                              rounding),
                blending.down_shift);
        };
        const __m128i first =
            _mm_packs_epi32(pixel(first_upper, first_lower), next_pixel(first_upper, first_lower));
        const __m128i second = _mm_packs_epi32(pixel(second_upper, second_lower),
                                               next_pixel(second_upper, second_lower));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < width; ++x) {
        uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const uint32_t sum = upper[4 * x + channel] * upper_weight +
                                 lower[4 * x + channel] * weight + blending.down_rounding;
            pixel |= (sum >> blending.down_shift) << (8 * channel);
        }
        output[x] = pixel;
    }
}

// The taps of the output_size pixels that show source_size pixels, in one direction: as SDL's
// nearest stretch steps, as its smooth one does, and for sharp scaling copied to
// intermediate_size without blending and blended from there.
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

// Where SDL's OpenGL renderer on llvmpipe samples the picture at each output column and row.
// The area's corners go through SDL's projection and the viewport in float; SDL draws the
// quad as a strip of two triangles, and llvmpipe sets each up with its first two corners
// swapped, taking a texture coordinate's steps across and down from the triangle's float
// edges, and evaluates it at each pixel's integer position with fused steps. Both triangles
// give every column (and every row) the same coordinate, so the first one serves for all.
struct Sampling {
    std::vector<float> across, down;
};

float projected(float position, int output_size, bool downward) {
    const auto scale = static_cast<float>(2.0 / output_size);
    const auto half = static_cast<float>(output_size / 2.0);
    if (downward) {
        const float normalized = position * -scale + 1.0f;
        return normalized * -half + half;
    }
    const float normalized = position * scale + -1.0f;
    return normalized * half + half;
}

struct Corner {
    float x, y, u, v;
};

// A coordinate over a triangle: its value at the pixel (0, 0) and its steps across and down.
struct Plane {
    float start, across, down;
};

// The names are those of llvmpipe's setup: d for a difference, x or y or a (the coordinate)
// for what differs, 01 and 20 for the edges from the first corner to the second and from the
// third to the first.
Plane plane_of(const Corner& first, const Corner& second, const Corner& third,
               float Corner::*coordinate) {
    const float dx01 = first.x - second.x, dy01 = first.y - second.y;
    const float dx20 = third.x - first.x, dy20 = third.y - first.y;
    const float reciprocal_area = 1.0f / (dx01 * dy20 - dy01 * dx20);
    const float da01 = first.*coordinate - second.*coordinate;
    const float da20 = third.*coordinate - first.*coordinate;
    const float across = da01 * (dy20 * reciprocal_area) - da20 * (dy01 * reciprocal_area);
    const float down = da20 * (dx01 * reciprocal_area) - da01 * (dx20 * reciprocal_area);
    // Pixel centres lie half a pixel in from llvmpipe's integer positions.
    const float start = first.*coordinate - (across * (first.x - 0.5f) + down * (first.y - 0.5f));
    return Plane{start, across, down};
}

Sampling llvmpipe_sampling(const Size& output_size, const Area& area) {
    const float left = projected(static_cast<float>(area.x), output_size.width, false);
    const float right =
        projected(static_cast<float>(area.x + area.width), output_size.width, false);
    const float top = projected(static_cast<float>(area.y), output_size.height, true);
    const float bottom =
        projected(static_cast<float>(area.y + area.height), output_size.height, true);
    // The strip's first triangle, (top left, top right, bottom left), as llvmpipe orders it.
    const Corner top_left{left, top, 0, 0}, top_right{right, top, 1, 0};
    const Corner bottom_left{left, bottom, 0, 1};
    const Plane u = plane_of(top_right, top_left, bottom_left, &Corner::u);
    const Plane v = plane_of(top_right, top_left, bottom_left, &Corner::v);
    const auto at = [](const Plane& plane, int x, int y) {
        return std::fma(plane.down, static_cast<float>(y),
                        std::fma(plane.across, static_cast<float>(x), plane.start));
    };
    Sampling sampling;
    for (int x = area.x; x < area.x + area.width; ++x) {
        sampling.across.push_back(at(u, x, area.y));
    }
    for (int y = area.y; y < area.y + area.height; ++y) {
        sampling.down.push_back(at(v, area.x, y));
    }
    return sampling;
}

// The taps of llvmpipe's filters at these coordinates (0 to 1 over the source's size pixels):
// nearest takes the pixel the coordinate falls in; linear the two whose centres lie either
// side, weighed in 256ths rounded to the nearest, both held to the edge.
std::vector<Tap> llvmpipe_nearest_taps(const std::vector<float>& coordinates, int source_size) {
    std::vector<Tap> taps;
    taps.reserve(coordinates.size());
    for (const float coordinate : coordinates) {
        const int index =
            static_cast<int>(std::floor(coordinate * static_cast<float>(source_size)));
        taps.push_back(single(std::clamp(index, 0, source_size - 1)));
    }
    return taps;
}

std::vector<Tap> llvmpipe_linear_taps(const std::vector<float>& coordinates, int source_size) {
    std::vector<Tap> taps;
    taps.reserve(coordinates.size());
    for (const float coordinate : coordinates) {
        const float position = coordinate * static_cast<float>(source_size);
        const long fixed = std::lrint(position * static_cast<float>(llvmpipe_full_weight)) -
                           llvmpipe_full_weight / 2;
        const int left = static_cast<int>(fixed >> llvmpipe_weight_bits);
        const int weight = static_cast<int>(fixed & (llvmpipe_full_weight - 1));
        taps.push_back(blend(std::clamp(left, 0, source_size - 1),
                             std::clamp(left + 1, 0, source_size - 1), weight,
                             llvmpipe_full_weight));
    }
    return taps;
}

// Sharp scaling on llvmpipe: the whole-factor enlargement copies each pixel factor times into
// a texture of intermediate_size, which the linear filter samples; where that texture is the
// area already, the picture is drawn with the nearest filter instead, as the renderer drew it.
std::vector<Tap> llvmpipe_sharp_taps(const std::vector<float>& coordinates, int source_size,
                                     int intermediate_size, bool whole) {
    if (whole) {
        return llvmpipe_nearest_taps(coordinates, source_size);
    }
    std::vector<Tap> taps = llvmpipe_linear_taps(coordinates, intermediate_size);
    const auto copied = [&](int index) {
        return static_cast<int>(int64_t{index} * source_size / intermediate_size);
    };
    for (Tap& tap : taps) {
        tap = blend(copied(tap.first), copied(tap.second), tap.weight, llvmpipe_full_weight);
    }
    return taps;
}

}  // namespace

Stretch::Stretch(ScaleMode scale, StretchRule rule, const Size& output_size, const Area& area,
                 int picture_width, int picture_height)
    : area_(area), picture_width_(picture_width), rule_(rule) {
    if (area.width <= 0 || area.height <= 0 || picture_width <= 0 || picture_height <= 0) {
        area_ = Area{0, 0, 0, 0};
        return;
    }
    // Nearest scaling only ever enlarges: shrinking by it would drop whole rows or columns, and
    // with them the lines a wireframe is made of. Below full size the picture is smoothed.
    const bool nearest =
        scale == ScaleMode::nearest && area.width >= picture_width && area.height >= picture_height;
    if (rule == StretchRule::llvmpipe) {
        const Sampling sampling = llvmpipe_sampling(output_size, area);
        if (scale == ScaleMode::sharp) {
            const Size intermediate = sharp_intermediate(area, picture_width, picture_height);
            const bool whole =
                intermediate.width == area.width && intermediate.height == area.height;
            columns_ =
                llvmpipe_sharp_taps(sampling.across, picture_width, intermediate.width, whole);
            rows_ = llvmpipe_sharp_taps(sampling.down, picture_height, intermediate.height, whole);
        } else if (nearest) {
            columns_ = llvmpipe_nearest_taps(sampling.across, picture_width);
            rows_ = llvmpipe_nearest_taps(sampling.down, picture_height);
        } else {
            columns_ = llvmpipe_linear_taps(sampling.across, picture_width);
            rows_ = llvmpipe_linear_taps(sampling.down, picture_height);
        }
    } else if (scale == ScaleMode::sharp) {
        const Size intermediate = sharp_intermediate(area, picture_width, picture_height);
        columns_ = sharp_taps(picture_width, intermediate.width, area.width);
        rows_ = sharp_taps(picture_height, intermediate.height, area.height);
    } else if (nearest) {
        columns_ = nearest_taps(picture_width, area.width);
        rows_ = nearest_taps(picture_height, area.height);
    } else {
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
    // What was blended across belongs to the last region's columns.
    cached_rows_ = {-1, -1};
    for (int y = region.y; y < region.y + region.height; ++y) {
        const Tap& row = rows_[y - area_.y];
        uint32_t* output = output_row(y);
        // Enlarged rows that show the same source rows are the same row again.
        if (y > region.y && row == rows_[y - 1 - area_.y]) {
            std::memcpy(output, output_row(y - 1), sizeof(uint32_t) * region.width);
            continue;
        }
        if (!blends_) {
            const uint32_t* source = picture + static_cast<ptrdiff_t>(row.first) * picture_width_;
            for (int x = 0; x < region.width; ++x) {
                output[x] = source[columns[x].first];
            }
            continue;
        }
        // Blended across first, a source row at a time, and kept: enlarged rows that follow
        // blend the same two source rows, only with other weights.
        const auto blended_row = [&](int source_row) {
            for (int cached = 0; cached < 2; ++cached) {
                if (cached_rows_[cached] == source_row) {
                    return blended_rows_[cached].data();
                }
            }
            // The one not used for the other row of this output row goes.
            const int spare = cached_rows_[0] == row.first || cached_rows_[0] == row.second ? 1 : 0;
            cached_rows_[spare] = source_row;
            blended_rows_[spare].resize(4 * static_cast<size_t>(region.width));
            spread_row_.resize(
                static_cast<size_t>(columns[region.width - 1].second - columns[0].first + 1));
            const uint32_t* source = picture + static_cast<ptrdiff_t>(source_row) * picture_width_;
            if (rule_ == StretchRule::llvmpipe) {
                blend_columns<llvmpipe_blending>(source, columns, region.width, spread_row_.data(),
                                                 blended_rows_[spare].data());
            } else {
                blend_columns<software_blending>(source, columns, region.width, spread_row_.data(),
                                                 blended_rows_[spare].data());
            }
            return blended_rows_[spare].data();
        };
        const uint16_t* upper = blended_row(row.first);
        const uint16_t* lower = blended_row(row.second);
        if (rule_ == StretchRule::llvmpipe) {
            blend_rows<llvmpipe_blending>(upper, lower, row.weight, region.width, output);
        } else {
            blend_rows<software_blending>(upper, lower, row.weight, region.width, output);
        }
    }
}

}  // namespace platform::window
