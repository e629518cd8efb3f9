#include "platform/picture.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

PixelRect bounding(const PixelRect& upper, const PixelRect& lower) {
    const int left = std::min(upper.x, lower.x);
    const int right = std::max(upper.x + upper.width, lower.x + lower.width);
    const int bottom = std::max(upper.y + upper.height, lower.y + lower.height);
    return PixelRect{left, upper.y, right - left, bottom - upper.y};
}

int64_t area(const PixelRect& rect) {
    return int64_t{rect.width} * rect.height;
}

}  // namespace

void PictureChanges::include(const PixelRect& rect) {
    if (whole || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    if (count == max_rects) {
        // Merges the two neighbours that cost the fewest extra pixels, so the list stays short
        // and as tight as a list that short can be.
        int cheapest = 0;
        int64_t cheapest_cost = INT64_MAX;
        for (int i = 0; i + 1 < count; ++i) {
            const int64_t cost =
                area(bounding(rects[i], rects[i + 1])) - area(rects[i]) - area(rects[i + 1]);
            if (cost < cheapest_cost) {
                cheapest_cost = cost;
                cheapest = i;
            }
        }
        rects[cheapest] = bounding(rects[cheapest], rects[cheapest + 1]);
        std::copy(rects.begin() + cheapest + 2, rects.begin() + count,
                  rects.begin() + cheapest + 1);
        --count;
    }
    // Rectangles come from the top down and never share a row; one that does is taken in with
    // the last, which keeps that promise.
    if (count > 0 && rect.y < rects[count - 1].y + rects[count - 1].height) {
        PixelRect& last = rects[count - 1];
        const int top = std::min(last.y, rect.y);
        const int left = std::min(last.x, rect.x);
        const int right = std::max(last.x + last.width, rect.x + rect.width);
        const int bottom = std::max(last.y + last.height, rect.y + rect.height);
        last = PixelRect{left, top, right - left, bottom - top};
        while (count > 1 && rects[count - 2].y + rects[count - 2].height > rects[count - 1].y) {
            rects[count - 2] = bounding(rects[count - 2], rects[count - 1]);
            --count;
        }
        return;
    }
    rects[count++] = rect;
}

void PictureChanges::add(const PictureChanges& later, int width, int height) {
    if (whole) {
        return;
    }
    if (later.whole) {
        whole = true;
        count = 0;
        return;
    }
    if (later.count == 0) {
        return;
    }
    // Both lists run from the top down: merged in that order, rows shared are joined.
    PictureChanges merged;
    int mine = 0, theirs = 0;
    while (mine < count || theirs < later.count) {
        const bool take_mine =
            theirs >= later.count || (mine < count && rects[mine].y <= later.rects[theirs].y);
        merged.include(take_mine ? rects[mine++] : later.rects[theirs++]);
    }
    // A list that has grown to the whole picture is said to be the whole.
    if (merged.count == 1 && merged.rects[0] == PixelRect{0, 0, width, height}) {
        merged.whole = true;
        merged.count = 0;
    }
    *this = merged;
}

}  // namespace platform
