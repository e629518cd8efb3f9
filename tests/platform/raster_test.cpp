// Line rasterising: which pixels a line sets, how clipping keeps them, and erasing by redrawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter.h"

namespace {

using platform::rasterise_line;

using Point = std::pair<int, int>;  // x, y

struct Line {
    int x1, y1, x2, y2;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "(" << line.x1 << ", " << line.y1 << ") to (" << line.x2 << ", " << line.y2
               << ")";
}

// A small buffer of an awkward size, with guard bytes on both sides so that a write outside it
// shows.
class Canvas {
  public:
    Canvas(int width, int height)
        : width_(width), height_(height), bytes_(guard + width * height + guard, 0) {}

    void draw(const Line& line, uint8_t colour) {
        rasterise_line(bytes_.data() + guard, width_, height_, line.x1, line.y1, line.x2, line.y2,
                       colour);
    }
    uint8_t at(int x, int y) const { return bytes_[guard + y * width_ + x]; }
    std::set<Point> lit(uint8_t colour) const {
        std::set<Point> points;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) == colour) {
                    points.insert({x, y});
                }
            }
        }
        return points;
    }
    bool guards_untouched() const {
        for (int i = 0; i < guard; ++i) {
            if (bytes_[i] != 0 || bytes_[bytes_.size() - 1 - i] != 0) {
                return false;
            }
        }
        return true;
    }
    bool blank() const {
        return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t byte) { return byte == 0; });
    }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    static constexpr int guard = 64;
    int width_, height_;
    std::vector<uint8_t> bytes_;
};

// The points of the whole line, walked step by step without any clipping: the major axis moves
// one pixel a step and the minor one by the nearest whole number to its exact position, halves
// rounded away from the first end.
std::vector<Point> whole_line(const Line& line) {
    const int64_t dx = line.x2 - line.x1;
    const int64_t dy = line.y2 - line.y1;
    const int64_t length = std::max(std::llabs(dx), std::llabs(dy));
    std::vector<Point> points;
    for (int64_t i = 0; i <= length; ++i) {
        auto offset = [&](int64_t delta) {
            if (length == 0) {
                return int64_t{0};
            }
            const int64_t moved = (2 * i * std::llabs(delta) + length) / (2 * length);
            return delta < 0 ? -moved : moved;
        };
        points.push_back(
            {static_cast<int>(line.x1 + offset(dx)), static_cast<int>(line.y1 + offset(dy))});
    }
    return points;
}

std::set<Point> cropped(const std::vector<Point>& points, int width, int height) {
    std::set<Point> inside;
    for (const auto& [x, y] : points) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            inside.insert({x, y});
        }
    }
    return inside;
}

constexpr int canvas_width = 13;
constexpr int canvas_height = 7;

TEST(RasteriseLine, ShapesSetExactlyTheirPixelsWithBothEnds) {
    struct Case {
        Line line;
        std::vector<std::string> picture;  // 13 x 7, '#' lit
    };
    const Case cases[] = {
        {{2, 1, 9, 1},
         {".............", "..########...", ".............", ".............", ".............",
          ".............", "............."}},
        {{11, 5, 11, 2},
         {".............", ".............", "...........#.", "...........#.", "...........#.",
          "...........#.", "............."}},
        {{0, 6, 6, 0},
         {"......#......", ".....#.......", "....#........", "...#.........", "..#..........",
          ".#...........", "#............"}},
        {{4, 3, 4, 3},
         {".............", ".............", ".............", "....#........", ".............",
          ".............", "............."}},
        // Shallow: the minor coordinate steps where the exact line passes a half.
        {{1, 1, 12, 4},
         {".............", ".##..........", "...####......", ".......####..", "...........##",
          ".............", "............."}},
        // Steep and leftward.
        {{8, 0, 6, 6},
         {"........#....", "........#....", ".......#.....", ".......#.....", ".......#.....",
          "......#......", "......#......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line);
        Canvas canvas(canvas_width, canvas_height);
        canvas.draw(c.line, 7);
        for (int y = 0; y < canvas_height; ++y) {
            std::string row;
            for (int x = 0; x < canvas_width; ++x) {
                row += canvas.at(x, y) == 7 ? '#' : canvas.at(x, y) == 0 ? '.' : '?';
            }
            EXPECT_EQ(row, c.picture[y]) << "row " << y;
        }
        EXPECT_EQ(canvas.at(c.line.x1, c.line.y1), 7);
        EXPECT_EQ(canvas.at(c.line.x2, c.line.y2), 7);
    }
}

TEST(RasteriseLine, EveryLineIsAConnectedWalkCloseToTheExactLine) {
    // Each step moves the major axis by one and the minor by at most one, and no pixel is more
    // than half a pixel off the exact line along the minor axis.
    Canvas canvas(64, 48);
    for (int x2 = 0; x2 < 64; x2 += 3) {
        for (int y2 = 0; y2 < 48; y2 += 5) {
            const Line line{31, 22, x2, y2};
            SCOPED_TRACE(testing::Message() << line);
            const std::vector<Point> points = whole_line(line);
            const int dx = x2 - 31, dy = y2 - 22;
            const int length = std::max(std::abs(dx), std::abs(dy));
            ASSERT_TRUE(canvas.blank());
            canvas.draw(line, 1);
            EXPECT_EQ(canvas.lit(1), std::set<Point>(points.begin(), points.end()));
            EXPECT_EQ(canvas.lit(1).size(), static_cast<size_t>(length + 1));
            for (size_t i = 1; i < points.size(); ++i) {
                EXPECT_LE(std::abs(points[i].first - points[i - 1].first), 1);
                EXPECT_LE(std::abs(points[i].second - points[i - 1].second), 1);
            }
            for (size_t i = 0; i < points.size() && length > 0; ++i) {
                // Twice the distance from the exact line, scaled by the length, in whole numbers.
                const int64_t exact_x2 = 2 * 31 * length + 2 * static_cast<int64_t>(i) * dx;
                const int64_t exact_y2 = 2 * 22 * length + 2 * static_cast<int64_t>(i) * dy;
                const int64_t off_x = std::llabs(2 * points[i].first * int64_t{length} - exact_x2);
                const int64_t off_y = std::llabs(2 * points[i].second * int64_t{length} - exact_y2);
                EXPECT_LE(off_x, length);
                EXPECT_LE(off_y, length);
            }
            canvas.draw(line, 0);
        }
    }
}

// Lines partly or wholly off the 13 x 7 canvas, down to the far ends of 16-bit coordinates.
const Line clipped_lines[] = {
    {-5, -3, 17, 9},
    {-40, 2, 50, 5},
    {6, -30, 8, 40},
    {12, -1, -1, 7},
    {-3, 3, 3, -3},
    {15, 10, -4, -2},
    {-1, -1, -1, 7},
    {0, -1, 12, -1},
    {-20, -20, -2, 30},
    {-10, 0, -1, 6},
    {13, 0, 40, 6},
    {0, 7, 12, 9},
    {20, -3, -8, 11},
    {5, 3, 5, 3},
    {-7, 3, -7, 3},
    {12, 6, 300, 200},
    {-3, 7, 20, 7},
    {13, -2, 13, 9},
    {2, 9, 2, -4},
    {-150, -97, 163, 113},
    {-32768, -32768, 32767, 32767},
    {32767, 32767, -32768, -32768},
    {-32768, 3, 32767, 4},
    {5, -32768, 6, 32767},
    {-32768, 32767, 32767, -32768},
    {-32768, -32768, -32768, 32767},
    {32767, -32768, -32768, 6},
    {-32768, 0, 32767, 1},
    {-32768, -32768, 32767, -32767},
    {-32768, -15000, 32767, 15011},
    {-20000, 7, 20000, -7},
    {6, 32767, 7, -32768},
};

TEST(RasteriseLine, ClippingKeepsExactlyThePixelsOfTheWholeLine) {
    for (const Line& line : clipped_lines) {
        SCOPED_TRACE(testing::Message() << line);
        Canvas canvas(canvas_width, canvas_height);
        canvas.draw(line, 9);
        EXPECT_TRUE(canvas.guards_untouched());
        EXPECT_EQ(canvas.lit(9), cropped(whole_line(line), canvas_width, canvas_height));
    }
}

TEST(RasteriseLine, ClippedLinesMatchTheSameLinesOnALargeBufferCropped) {
    // The large buffer holds every moderate line of the table whole; translating a line does not
    // change its shape, so the small canvas must show exactly the window of the large one.
    constexpr int margin = 400;
    Canvas large(canvas_width + 2 * margin, canvas_height + 2 * margin);
    for (const Line& line : clipped_lines) {
        const bool fits = std::abs(line.x1) < margin - 20 && std::abs(line.x2) < margin - 20 &&
                          std::abs(line.y1) < margin - 20 && std::abs(line.y2) < margin - 20;
        if (!fits) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << line);
        Canvas canvas(canvas_width, canvas_height);
        canvas.draw(line, 4);
        large.draw({line.x1 + margin, line.y1 + margin, line.x2 + margin, line.y2 + margin}, 4);
        const std::set<Point> whole = large.lit(4);
        EXPECT_EQ(whole.size(),
                  static_cast<size_t>(
                      std::max(std::abs(line.x2 - line.x1), std::abs(line.y2 - line.y1)) + 1));
        std::set<Point> window;
        for (const auto& [x, y] : whole) {
            if (x >= margin && x < margin + canvas_width && y >= margin &&
                y < margin + canvas_height) {
                window.insert({x - margin, y - margin});
            }
        }
        EXPECT_EQ(canvas.lit(4), window);
        large.draw({line.x1 + margin, line.y1 + margin, line.x2 + margin, line.y2 + margin}, 0);
        ASSERT_TRUE(large.blank());
    }
}

TEST(RasteriseLine, RedrawingInBackgroundErasesExactlyThatLine) {
    // Two lines that cross; erasing one takes only its own pixels, the crossing among them.
    const std::pair<Line, Line> pairs[] = {
        {{0, 0, 12, 6}, {0, 6, 12, 0}},
        {{-4, 2, 16, 5}, {6, -9, 3, 12}},
        {{-32768, -32768, 32767, 32767}, {32767, -32768, -32768, 32767}},
        {{1, 3, 11, 3}, {-30, -30, 30, 31}},
    };
    bool crossed = false;
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(testing::Message() << first << " and " << second);
        Canvas canvas(canvas_width, canvas_height);
        canvas.draw(first, 5);
        const std::set<Point> first_pixels = canvas.lit(5);
        canvas.draw(second, 6);
        const std::set<Point> second_pixels = canvas.lit(6);
        canvas.draw(first, 0);
        EXPECT_TRUE(canvas.lit(5).empty());
        std::set<Point> expected;
        for (const Point& point : cropped(whole_line(second), canvas_width, canvas_height)) {
            if (first_pixels.count(point) == 0) {
                expected.insert(point);
            }
        }
        EXPECT_EQ(canvas.lit(6), expected);
        EXPECT_EQ(second_pixels, cropped(whole_line(second), canvas_width, canvas_height));
        crossed = crossed || expected.size() < second_pixels.size();
        canvas.draw(second, 0);
        EXPECT_TRUE(canvas.blank());
        EXPECT_TRUE(canvas.guards_untouched());
    }
    EXPECT_TRUE(crossed) << "no pair shares a pixel";
}

TEST(RasteriseLine, ReversedLineMayDifferOnlyAtHalfwayTiesAndKeepsItsEnds) {
    // The pixel set follows the ends in order; reversed, a line with ties rounds them the other
    // way, which is why a line is erased with the same two ends in the same order.
    Canvas forward(canvas_width, canvas_height), backward(canvas_width, canvas_height);
    forward.draw({0, 0, 2, 1}, 1);
    backward.draw({2, 1, 0, 0}, 1);
    EXPECT_EQ(forward.lit(1), (std::set<Point>{{0, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(backward.lit(1), (std::set<Point>{{2, 1}, {1, 0}, {0, 0}}));
}

TEST(RasteriseLine, EmptyBufferIsLeftAlone) {
    uint8_t byte = 0;
    rasterise_line(&byte, 0, 5, 0, 0, 3, 3, 1);
    rasterise_line(&byte, 5, 0, 0, 0, 3, 3, 1);
    EXPECT_EQ(byte, 0);
}

}  // namespace
