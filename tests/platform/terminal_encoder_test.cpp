// The terminal front-end's picture: fitting the 4:3 area, turning pixels into braille dots and
// half blocks, text as terminal text, and the damage bytes that take a terminal from one
// picture to the next, checked by playing them on a small model of a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/terminal/cell_encoder.h"
#include "platform/frontends/terminal/damage_bound.h"
#include "platform/frontends/terminal/damage_writer.h"
#include "platform/frontends/terminal/terminal_capabilities.h"
#include "platform/keyboard.h"

namespace platform::terminal {

// For readable failures: the character, then the colours in hexadecimal.
void PrintTo(const TerminalCell& cell, std::ostream* out) {
    *out << "U+" << std::hex << cell.glyph << " fg " << cell.foreground << " bg " << cell.background
         << std::dec;
}

}  // namespace platform::terminal

namespace {

using platform::CellStyle;
using platform::ColourDepth;
using platform::Rgb;
using namespace platform::terminal;

// xterm-256color's strings, as its terminfo entry has them.
TerminalCapabilities xterm_capabilities() {
    TerminalCapabilities capabilities;
    capabilities.name = "xterm-256color";
    capabilities.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    capabilities.cursor_right = "\x1b[%p1%dC";
    capabilities.cursor_left = "\x1b[%p1%dD";
    capabilities.cursor_down = "\x1b[%p1%dB";
    capabilities.cursor_up = "\x1b[%p1%dA";
    capabilities.cursor_right_one = "\x1b[C";
    capabilities.cursor_left_one = "\b";
    capabilities.cursor_down_one = "\n";
    capabilities.cursor_up_one = "\x1b[A";
    capabilities.carriage_return = "\r";
    capabilities.column_address = "\x1b[%i%p1%dG";
    capabilities.scroll_reverse = "\x1bM";
    capabilities.clear_screen = "\x1b[H\x1b[2J";
    capabilities.reset_attributes = "\x1b(B\x1b[m";
    capabilities.default_colours = "\x1b[39;49m";
    capabilities.set_foreground =
        "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    capabilities.set_background =
        "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    capabilities.max_colours = 256;
    return capabilities;
}

// A picture of any mode, drawn with the adapter's own line rasteriser. Like the adapter's, it
// says which rows changed since it was last shown (a new one: all of it).
class TestPicture {
  public:
    explicit TestPicture(int height = 480, int text_rows = 30)
        : pixels_(static_cast<size_t>(platform::screen_width) * height, 0) {
        picture_.mode = height == 480 ? 18 : height == 350 ? 16 : 6;
        picture_.width = platform::screen_width;
        picture_.height = height;
        picture_.text_rows = text_rows;
        picture_.cell_height = height / text_rows;
        picture_.colours = {
            Rgb{0, 0, 0},       Rgb{255, 255, 255}, Rgb{255, 0, 0},     Rgb{0, 255, 0},
            Rgb{0, 0, 255},     Rgb{255, 255, 0},   Rgb{0, 255, 255},   Rgb{255, 0, 255},
            Rgb{128, 128, 128}, Rgb{0, 0, 0},       Rgb{10, 20, 30},    Rgb{200, 100, 50},
            Rgb{50, 100, 200},  Rgb{90, 90, 90},    Rgb{170, 170, 170}, Rgb{250, 250, 250}};
        picture_.changes.whole = true;
        sync();
    }
    TestPicture(const TestPicture& other)
        : pixels_(other.pixels_), text_(other.text_), picture_(other.picture_) {
        sync();
    }

    void line(int x1, int y1, int x2, int y2, uint8_t colour) {
        platform::rasterise_line(pixels_.data(), platform::screen_width, picture_.height, x1, y1,
                                 x2, y2, colour);
        changed_rows(std::min(y1, y2), std::max(y1, y2));
    }
    void pixel(int x, int y, uint8_t colour) { line(x, y, x, y, colour); }
    void text(int row, int column, const std::string& characters, uint8_t colour) {
        for (size_t i = 0; i < characters.size(); ++i) {
            text_[static_cast<size_t>(row * platform::text_columns + column) + i] =
                platform::TextCell{characters[i], colour};
        }
        changed_rows(row * picture_.cell_height, (row + 1) * picture_.cell_height - 1);
    }
    void colour(int index, Rgb value) {
        picture_.colours[static_cast<size_t>(index)] = value;
        ++picture_.serial;
        picture_.changes.whole = true;
    }
    // The picture has gone out: its changes count from here.
    void shown() { picture_.changes = platform::PictureChanges{}; }
    const platform::Picture& picture() const { return picture_; }

  private:
    void sync() {
        picture_.pixels = pixels_.data();
        picture_.text = text_.data();
    }
    void changed_rows(int top, int bottom) {
        top = std::clamp(top, 0, picture_.height - 1);
        bottom = std::clamp(bottom, 0, picture_.height - 1);
        platform::PictureChanges rows;
        rows.include(platform::PixelRect{0, top, platform::screen_width, bottom - top + 1});
        picture_.changes.add(rows, picture_.width, picture_.height);
        ++picture_.serial;
    }

    std::vector<uint8_t> pixels_;
    std::array<platform::TextCell, platform::max_text_rows * platform::text_columns> text_{};
    platform::Picture picture_{};
};

// A terminal that understands what xterm's entry makes the encoder write, and fails the test
// on anything else, on a write past the right margin, or on a write to a cell it was told
// must stay untouched.
class TerminalModel {
  public:
    TerminalModel(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

    void forbid_last_cell() { last_cell_forbidden_ = true; }
    // Output processing on: a line feed is a new line, back at the start.
    void line_feed_returns() { line_feed_returns_ = true; }

    void play(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1b) {
                i = control(bytes, i);
            } else if (byte == 0x18) {
                ++i;
            } else if (byte == '\n') {
                EXPECT_LT(row_, rows_ - 1) << "a line feed on the last row scrolls";
                ++row_;
                if (line_feed_returns_) {
                    column_ = 0;
                }
                ++i;
            } else if (byte == '\r') {
                column_ = 0;
                ++i;
            } else if (byte == '\b') {
                EXPECT_GT(column_, 0);
                --column_;
                ++i;
            } else {
                uint32_t code_point = byte;
                size_t length = 1;
                if (byte >= 0xE0) {
                    code_point =
                        (byte & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
                    length = 3;
                } else if (byte >= 0xC0) {
                    code_point = (byte & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
                    length = 2;
                }
                put(code_point);
                i += length;
            }
        }
    }

    const std::vector<TerminalCell>& cells() const { return cells_; }

  private:
    size_t control(const std::string& bytes, size_t start) {
        if (bytes[start + 1] == '(') {
            return start + 3;  // a character set designation: nothing changes here
        }
        if (bytes[start + 1] == 'M') {
            EXPECT_GT(row_, 0) << "a reverse index on the top row scrolls";
            --row_;
            return start + 2;
        }
        if (bytes[start + 1] != '[') {
            ADD_FAILURE() << "unexpected escape at byte " << start;
            return start + 2;
        }
        std::vector<int> numbers(1, 0);
        size_t i = start + 2;
        bool any = false;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            if (bytes[i] == ';') {
                numbers.push_back(0);
            } else {
                numbers.back() = numbers.back() * 10 + (bytes[i] - '0');
                any = true;
            }
            ++i;
        }
        char final = bytes[i];
        switch (final) {
            case 'H':
                row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
                column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
                break;
            case 'J':
                EXPECT_EQ(numbers[0], 2);
                cells_.assign(cells_.size(), TerminalCell{});
                break;
            case 'A':
                row_ -= any ? numbers[0] : 1;
                EXPECT_GE(row_, 0);
                break;
            case 'B':
                row_ += any ? numbers[0] : 1;
                EXPECT_LT(row_, rows_);
                break;
            case 'C':
                column_ += any ? numbers[0] : 1;
                EXPECT_LT(column_, columns_);
                break;
            case 'D':
                column_ -= any ? numbers[0] : 1;
                EXPECT_GE(column_, 0);
                break;
            case 'G':
                column_ = (any && numbers[0] > 0 ? numbers[0] : 1) - 1;
                EXPECT_LT(column_, columns_);
                break;
            case 'm':
                graphic_rendition(numbers);
                break;
            default:
                ADD_FAILURE() << "unexpected control sequence ending in " << final;
        }
        return i + 1;
    }

    void graphic_rendition(const std::vector<int>& numbers) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            int n = numbers[i];
            if (n == 0) {
                foreground_ = background_ = default_colour;
            } else if (n == 39) {
                foreground_ = default_colour;
            } else if (n == 49) {
                background_ = default_colour;
            } else if (n >= 30 && n <= 37) {
                foreground_ = indexed_colour(n - 30);
            } else if (n >= 90 && n <= 97) {
                foreground_ = indexed_colour(n - 90 + 8);
            } else if (n >= 40 && n <= 47) {
                background_ = indexed_colour(n - 40);
            } else if (n >= 100 && n <= 107) {
                background_ = indexed_colour(n - 100 + 8);
            } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
                (n == 38 ? foreground_ : background_) = indexed_colour(numbers[i + 2]);
                i += 2;
            } else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
                (n == 38 ? foreground_ : background_) = direct_colour(
                    static_cast<uint8_t>(numbers[i + 2]), static_cast<uint8_t>(numbers[i + 3]),
                    static_cast<uint8_t>(numbers[i + 4]));
                i += 4;
            } else {
                ADD_FAILURE() << "unexpected rendition " << n;
            }
        }
    }

    void put(uint32_t glyph) {
        ASSERT_LT(column_, columns_) << "written past the right margin";
        ASSERT_LT(row_, rows_);
        if (last_cell_forbidden_) {
            EXPECT_FALSE(row_ == rows_ - 1 && column_ == columns_ - 1)
                << "the last cell was written; this terminal would scroll";
        }
        TerminalCell& cell = cells_[static_cast<size_t>(row_ * columns_ + column_)];
        // A blank shows its background only.
        cell = TerminalCell{glyph, glyph == ' ' ? default_colour : foreground_, background_};
        ++column_;
    }

    int columns_, rows_;
    std::vector<TerminalCell> cells_;
    int row_ = 0, column_ = 0;
    ColourKey foreground_ = default_colour, background_ = default_colour;
    bool last_cell_forbidden_ = false;
    bool line_feed_returns_ = false;
};

struct Rendered {
    std::vector<TerminalCell> cells;
    Layout layout;
};

Rendered render(const TestPicture& picture, int columns, int rows,
                CellStyle style = CellStyle::braille, ColourDepth depth = ColourDepth::truecolour) {
    TerminalCodes codes(xterm_capabilities());
    CellEncoder encoder(codes, style, depth);
    encoder.set_size(columns, rows);
    Rendered rendered;
    encoder.render(picture.picture(), rendered.cells);
    rendered.layout = encoder.layout();
    return rendered;
}

// The lit dots of braille cells, as (x, y) in dots over the whole terminal.
std::set<std::pair<int, int>> braille_dots(const std::vector<TerminalCell>& cells, int columns) {
    static constexpr int dot_x[8] = {0, 0, 0, 1, 1, 1, 0, 1};
    static constexpr int dot_y[8] = {0, 1, 2, 0, 1, 2, 3, 3};
    std::set<std::pair<int, int>> dots;
    for (size_t i = 0; i < cells.size(); ++i) {
        uint32_t glyph = cells[i].glyph;
        if (glyph < 0x2800 || glyph > 0x28FF) {
            continue;
        }
        int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        for (int bit = 0; bit < 8; ++bit) {
            if ((glyph - 0x2800) & (1u << bit)) {
                dots.insert({column * 2 + dot_x[bit], row * 4 + dot_y[bit]});
            }
        }
    }
    return dots;
}

std::string row_text(const std::vector<TerminalCell>& cells, int columns, int row) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        uint32_t glyph = cells[static_cast<size_t>(row * columns + column)].glyph;
        text += glyph < 128 ? static_cast<char>(glyph) : '#';
    }
    return text;
}

TEST(TerminalLayout, FitsTheLargestCentredFourByThreeArea) {
    struct Case {
        int columns, rows, cell_width, cell_height;
        Layout expected;
    };
    const Case cases[] = {
        // Cells twice as tall as wide: 50 rows make 100 cell widths, so 133 columns across.
        {160, 50, 0, 0, {160, 50, 13, 0, 133, 50}},
        {80, 24, 0, 0, {80, 24, 8, 0, 64, 24}},
        // Too narrow for the height: the width decides, and the area is centred downwards.
        {40, 50, 0, 0, {40, 50, 0, 17, 40, 15}},
        // Reported square cells.
        {100, 50, 10, 10, {100, 50, 16, 0, 67, 50}},
        // A reported 8 x 16 cell is the assumed shape.
        {160, 50, 8, 16, {160, 50, 13, 0, 133, 50}},
        {1, 1, 0, 0, {1, 1, 0, 0, 1, 1}},
        {1, 40, 0, 0, {1, 40, 0, 19, 1, 1}},
        {0, 0, 0, 0, {1, 1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        Layout layout = fit_picture(c.columns, c.rows, c.cell_width, c.cell_height);
        EXPECT_EQ(layout, c.expected) << c.columns << " x " << c.rows << " cells of "
                                      << c.cell_width << " x " << c.cell_height;
    }
}

struct OnePixelCase {
    int height, columns, rows;
};
// Fewer dots than pixels (downsampling) and, for the 200-line mode on a tall terminal, more
// dots than pixels.
constexpr OnePixelCase one_pixel_cases[] = {
    {480, 160, 50}, {480, 23, 7}, {350, 80, 24}, {200, 300, 120}};

TestPicture one_pixel_lines(int height) {
    TestPicture picture(height, height == 480 ? 30 : 25);
    picture.line(0, 7, 639, 7, 1);             // one row of pixels, across
    picture.line(321, 0, 321, height - 1, 2);  // one column, down
    return picture;
}

TEST(TerminalCells, OnePixelLinesNeverBreakOrVanish) {
    for (const OnePixelCase& c : one_pixel_cases) {
        SCOPED_TRACE(testing::Message()
                     << c.height << " lines on " << c.columns << " x " << c.rows);
        Rendered rendered = render(one_pixel_lines(c.height), c.columns, c.rows);
        auto dots = braille_dots(rendered.cells, c.columns);
        const Layout& area = rendered.layout;
        std::set<int> across, down;
        for (auto [x, y] : dots) {
            EXPECT_GE(x, area.left * 2);
            EXPECT_LT(x, (area.left + area.width) * 2);
            across.insert(x);
            down.insert(y);
        }
        // Every dot column of the area has the horizontal line, every dot row the vertical one.
        EXPECT_EQ(across.size(), static_cast<size_t>(area.width * 2));
        EXPECT_EQ(down.size(), static_cast<size_t>(area.height * 4));
    }
}

TEST(TerminalCells, ADiagonalStaysConnectedAndCornersShow) {
    TestPicture picture;
    picture.line(3, 2, 630, 477, 5);
    picture.pixel(639, 479, 3);
    picture.pixel(0, 0, 3);
    Rendered rendered = render(picture, 70, 21);
    auto dots = braille_dots(rendered.cells, 70);
    const Layout& area = rendered.layout;
    EXPECT_TRUE(dots.count({area.left * 2, area.top * 4}));
    EXPECT_TRUE(dots.count({(area.left + area.width) * 2 - 1, (area.top + area.height) * 4 - 1}));
    // Walking down the diagonal's dots, each next dot touches the last.
    std::vector<std::pair<int, int>> path(dots.begin(), dots.end());
    for (size_t i = 1; i < path.size(); ++i) {
        bool touches = false;
        for (size_t j = 0; j < path.size() && !touches; ++j) {
            touches = j != i && std::abs(path[i].first - path[j].first) <= 1 &&
                      std::abs(path[i].second - path[j].second) <= 1;
        }
        EXPECT_TRUE(touches) << "dot " << path[i].first << ", " << path[i].second
                             << " stands alone";
    }
}

TEST(TerminalCells, TheColourIsWhatMostLitPixelsHave) {
    TestPicture picture;
    // One cell of a 160 x 50 terminal covers about 4.8 x 9.6 pixels: three red pixels and one
    // blue in the top left one.
    picture.pixel(0, 0, 2);
    picture.pixel(1, 1, 2);
    picture.pixel(2, 2, 2);
    picture.pixel(3, 3, 4);
    Rendered rendered = render(picture, 160, 50);
    const TerminalCell& cell = rendered.cells[static_cast<size_t>(rendered.layout.left)];
    EXPECT_EQ(cell.foreground, direct_colour(255, 0, 0));
    EXPECT_EQ(cell.background, default_colour);
}

TEST(TerminalCells, EntriesShowingTheBackgroundAreNotDrawn) {
    TestPicture picture;
    picture.line(0, 100, 639, 100, 9);  // entry 9 is black, like the background
    EXPECT_TRUE(braille_dots(render(picture, 160, 50).cells, 160).empty());
    picture.colour(9, Rgb{0, 0, 170});
    EXPECT_FALSE(braille_dots(render(picture, 160, 50).cells, 160).empty());
}

TEST(TerminalCells, HalfBlocksGiveEachHalfItsColour) {
    // 8 x 3 cells hold the 4:3 area exactly: 8 x 6 half-block dots of 80 x 80 pixels.
    TestPicture picture;
    picture.line(0, 0, 79, 0, 2);       // cell 0, upper half: red
    picture.line(0, 100, 79, 100, 4);   // cell 0, lower half: blue
    picture.line(80, 10, 159, 10, 3);   // cell 1: upper half only, green
    picture.line(160, 90, 239, 90, 3);  // cell 2: lower half only, green
    picture.line(240, 5, 319, 5, 5);    // cell 3: both halves yellow
    picture.line(240, 85, 319, 85, 5);
    Rendered rendered = render(picture, 8, 3, CellStyle::blocks);
    ASSERT_EQ(rendered.layout, (Layout{8, 3, 0, 0, 8, 3}));
    const auto& cells = rendered.cells;
    EXPECT_EQ(cells[0], (TerminalCell{0x2580, direct_colour(255, 0, 0), direct_colour(0, 0, 255)}));
    EXPECT_EQ(cells[1], (TerminalCell{0x2580, direct_colour(0, 255, 0), default_colour}));
    EXPECT_EQ(cells[2], (TerminalCell{0x2584, direct_colour(0, 255, 0), default_colour}));
    EXPECT_EQ(cells[3], (TerminalCell{0x2588, direct_colour(255, 255, 0), default_colour}));
    EXPECT_EQ(cells[4], TerminalCell{});
}

TEST(TerminalCells, TextIsTerminalTextAndItsGlyphPixelsAreNoDots) {
    TestPicture picture;
    const std::string width_line =
        "Width adjust /W100  Use left arrow to increase, right arrow to decrease";
    picture.text(0, 0, width_line, 1);
    picture.text(2, 0, "Press END key when done with adjustments", 1);
    // What the adapter draws of the glyphs: pixels inside the text cells.
    for (int x = 0; x < 8 * static_cast<int>(width_line.size()); x += 3) {
        picture.pixel(x, 5, 1);
    }
    for (auto [columns, rows] : {std::pair{160, 50}, std::pair{80, 24}, std::pair{60, 15}}) {
        Rendered rendered = render(picture, columns, rows);
        const Layout& area = rendered.layout;
        std::string first = row_text(rendered.cells, columns, area.top);
        std::string expected_first =
            width_line.substr(0, static_cast<size_t>(std::min<int>(
                                     static_cast<int>(width_line.size()), columns - area.left)));
        EXPECT_EQ(first.substr(static_cast<size_t>(area.left), expected_first.size()),
                  expected_first);
        // Nothing but the text and blanks on its row: the glyph pixels made no dots.
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_NE(first[i], '#') << "a dot at column " << i;
        }
        int third = area.top + 2 * area.height / 30;
        EXPECT_NE(row_text(rendered.cells, columns, third).find("Press END key"),
                  std::string::npos);
        EXPECT_EQ(rendered.cells[static_cast<size_t>(area.top * columns + area.left)].foreground,
                  direct_colour(255, 255, 255));
    }
}

TEST(TerminalCells, AllThreeModesFillTheSameArea) {
    for (auto [height, text_rows] : {std::pair{480, 30}, std::pair{350, 25}, std::pair{200, 25}}) {
        TestPicture picture(height, text_rows);
        // A frame round the whole screen.
        picture.line(0, 0, 639, 0, 1);
        picture.line(639, 0, 639, height - 1, 1);
        picture.line(639, height - 1, 0, height - 1, 1);
        picture.line(0, height - 1, 0, 0, 1);
        Rendered rendered = render(picture, 160, 50);
        auto dots = braille_dots(rendered.cells, 160);
        ASSERT_FALSE(dots.empty());
        EXPECT_EQ(dots.begin()->first, 13 * 2) << height;
        EXPECT_EQ(dots.rbegin()->first, (13 + 133) * 2 - 1) << height;
        int top = 1000, bottom = -1;
        for (auto [x, y] : dots) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        EXPECT_EQ(top, 0) << height;
        EXPECT_EQ(bottom, 50 * 4 - 1) << height;
    }
}

TEST(TerminalCells, AsciiCellsShowWhichWayALineRuns) {
    struct Line {
        int x1, y1, x2, y2;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::array<const char*, 3> rows;
    };
    // 8 x 3 cells hold the 4:3 area exactly: 16 x 12 dots of 40 x 40 pixels, 2 x 4 a cell.
    const Case cases[] = {
        {"across, high in the cell", {{0, 10, 639, 10}}, {"--------", "        ", "        "}},
        {"across, low in the cell", {{0, 150, 639, 150}}, {"________", "        ", "        "}},
        {"down", {{20, 0, 20, 479}}, {"|       ", "|       ", "|       "}},
        {"falling diagonal", {{0, 0, 479, 479}}, {R"(\\      )", R"(  \\    )", R"(    \\  )"}},
        {"rising diagonal", {{0, 479, 479, 0}}, {"    //  ", "  //    ", "//      "}},
        {"a dot high, a dot low",
         {{100, 20, 100, 20}, {300, 140, 300, 140}},
         {" ' .    ", "        ", "        "}},
        {"a line through another",
         {{0, 60, 159, 60}, {20, 0, 20, 159}},
         {"+-      ", "        ", "        "}},
    };
    for (const Case& c : cases) {
        TestPicture picture;
        for (const Line& line : c.lines) {
            picture.line(line.x1, line.y1, line.x2, line.y2, 1);
        }
        Rendered rendered = render(picture, 8, 3, CellStyle::ascii);
        ASSERT_EQ(rendered.layout, (Layout{8, 3, 0, 0, 8, 3}));
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(row_text(rendered.cells, 8, row), c.rows[static_cast<size_t>(row)])
                << c.name << ", row " << row;
        }
        for (const TerminalCell& cell : rendered.cells) {
            EXPECT_EQ(cell.foreground,
                      cell.glyph == ' ' ? default_colour : direct_colour(255, 255, 255))
                << c.name;
        }
    }
}

TEST(TerminalCells, AsciiOnePixelLinesNeverVanish) {
    for (const OnePixelCase& c : one_pixel_cases) {
        SCOPED_TRACE(testing::Message()
                     << c.height << " lines on " << c.columns << " x " << c.rows);
        Rendered rendered = render(one_pixel_lines(c.height), c.columns, c.rows, CellStyle::ascii);
        const Layout& area = rendered.layout;
        // Every column of the area has the horizontal line, every row the vertical one.
        std::set<int> across, down;
        for (int row = 0; row < c.rows; ++row) {
            for (int column = 0; column < c.columns; ++column) {
                if (rendered.cells[static_cast<size_t>(row * c.columns + column)].glyph != ' ') {
                    EXPECT_GE(column, area.left);
                    EXPECT_LT(column, area.left + area.width);
                    across.insert(column);
                    down.insert(row);
                }
            }
        }
        EXPECT_EQ(across.size(), static_cast<size_t>(area.width));
        EXPECT_EQ(down.size(), static_cast<size_t>(area.height));
        for (const TerminalCell& cell : rendered.cells) {
            EXPECT_TRUE(cell.glyph >= ' ' && cell.glyph < 127) << "U+" << std::hex << cell.glyph;
        }
    }
}

// The pictures a damage test goes through: each differs from the last in one way a scene or
// the adjustment screen changes a picture.
std::vector<TestPicture> picture_sequence() {
    std::vector<TestPicture> pictures;
    TestPicture picture;
    picture.line(100, 100, 540, 380, 1);
    picture.line(100, 380, 540, 100, 2);
    picture.text(0, 0, "Width adjust /W100  Use left arrow", 1);
    pictures.push_back(picture);
    picture.shown();
    // A line moves: erased in colour 0 and drawn again elsewhere.
    picture.line(100, 100, 540, 380, 0);
    picture.line(110, 100, 530, 390, 1);
    pictures.push_back(picture);
    picture.shown();
    // The palette changes: the same pixels in another colour.
    picture.colour(2, Rgb{20, 200, 90});
    pictures.push_back(picture);
    picture.shown();
    // The text changes, and a shorter number leaves a blank.
    picture.text(0, 0, "Width adjust /W99 ", 1);
    pictures.push_back(picture);
    // Everything goes: the cleared screen.
    pictures.emplace_back();
    // Many colours at once.
    TestPicture busy;
    for (int i = 0; i < 60; ++i) {
        busy.line(320, 240, (i * 97) % 640, (i * 53) % 480, static_cast<uint8_t>(1 + i % 15));
    }
    pictures.push_back(busy);
    busy.shown();
    // An entry darkens, as the fading palette effects make it: its lines change colour.
    busy.colour(4, Rgb{0, 0, 100});
    pictures.push_back(busy);
    return pictures;
}

struct DamageCase {
    CellStyle style;
    ColourDepth depth;
    int columns, rows;
    bool raw_output = true;
    // The colours of the terminfo entry. Fewer than the depth needs (--colours asked for more)
    // leaves the codes of the other colours to the encoder.
    int entry_colours = 256;
    // Codes the pictures' bytes must hold, if any.
    std::array<const char*, 2> codes_written{};
};

TerminalCodes codes_for(const DamageCase& c) {
    TerminalCapabilities capabilities = xterm_capabilities();
    capabilities.max_colours = c.entry_colours;
    TerminalCodes codes(capabilities);
    codes.set_output_raw(c.raw_output);
    return codes;
}

class TerminalDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(TerminalDamage, APictureThenItsDamageShowsTheSecondPicture) {
    const DamageCase& c = GetParam();
    const TerminalCodes codes = codes_for(c);
    CellEncoder encoder(codes, c.style, c.depth);
    encoder.set_size(c.columns, c.rows);
    TerminalModel terminal(c.columns, c.rows);
    if (!c.raw_output) {
        terminal.line_feed_returns();
    }
    std::vector<TestPicture> pictures = picture_sequence();
    std::string all_bytes;
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i);
        const std::vector<TerminalCell> before = encoder.shown();
        const CursorPlace cursor_before = encoder.cursor();
        const TerminalCell pen_before = encoder.pen();
        std::string bytes;
        encoder.encode(pictures[i].picture(), bytes);
        terminal.play(bytes);
        if (before.size() == encoder.shown().size()) {
            // No writer can do with fewer bytes than the bound says.
            EXPECT_GE(bytes.size(), damage_lower_bound(before, encoder.shown(), c.columns, codes,
                                                       cursor_before, pen_before)
                                        .total());
        }
        all_bytes += bytes;
        std::vector<TerminalCell> expected;
        encoder.render(pictures[i].picture(), expected);
        ASSERT_EQ(terminal.cells(), expected);
        EXPECT_EQ(encoder.shown(), expected);

        // The same picture again writes nothing at all.
        std::string again;
        encoder.encode(pictures[i].picture(), again);
        EXPECT_EQ(again.size(), 0u);
    }
    for (const char* code : c.codes_written) {
        if (code != nullptr) {
            EXPECT_NE(all_bytes.find(code), std::string::npos) << code + 1;
        }
    }
}

TEST_P(TerminalDamage, AFullRepaintAfterAResizeStartsFromAClearedScreen) {
    const DamageCase& c = GetParam();
    const TerminalCodes codes = codes_for(c);
    CellEncoder encoder(codes, c.style, c.depth);
    encoder.set_size(c.columns, c.rows);
    std::vector<TestPicture> pictures = picture_sequence();
    std::string ignored;
    encoder.encode(pictures[0].picture(), ignored);

    const int columns = c.columns / 2 + 1, rows = c.rows / 2 + 1;
    encoder.set_size(columns, rows);
    std::string bytes;
    encoder.encode(pictures[1].picture(), bytes);
    EXPECT_NE(bytes.find("\x1b[H\x1b[2J"), std::string::npos);
    TerminalModel terminal(columns, rows);
    if (!c.raw_output) {
        terminal.line_feed_returns();
    }
    terminal.play(bytes);
    std::vector<TerminalCell> expected;
    encoder.render(pictures[1].picture(), expected);
    EXPECT_EQ(terminal.cells(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    StylesAndDepths, TerminalDamage,
    testing::Values(
        DamageCase{CellStyle::braille, ColourDepth::truecolour, 160, 50},
        DamageCase{CellStyle::braille, ColourDepth::colours256, 80, 24},
        DamageCase{CellStyle::braille, ColourDepth::colours16, 97, 31},
        DamageCase{CellStyle::braille, ColourDepth::mono, 160, 50},
        DamageCase{CellStyle::blocks, ColourDepth::truecolour, 160, 50},
        DamageCase{CellStyle::blocks, ColourDepth::colours16, 41, 13},
        DamageCase{CellStyle::ascii, ColourDepth::colours16, 80, 24},
        DamageCase{CellStyle::braille, ColourDepth::colours256, 160, 50, false},
        // An entry of eight colours: red and dark blue by their xterm codes.
        DamageCase{
            CellStyle::braille, ColourDepth::colours256, 80, 24, true, 8, {"\x1b[38;5;196m"}},
        DamageCase{CellStyle::blocks,
                   ColourDepth::colours256,
                   80,
                   24,
                   true,
                   8,
                   {"\x1b[38;5;196m", "\x1b[48;5;17m"}}));

TEST(TerminalDamage, OneChangedPixelCostsOneCell) {
    TerminalCodes codes(xterm_capabilities());
    CellEncoder encoder(codes, CellStyle::braille, ColourDepth::truecolour);
    encoder.set_size(160, 50);
    TestPicture picture;
    picture.line(0, 240, 639, 240, 1);
    std::string bytes;
    encoder.encode(picture.picture(), bytes);
    picture.shown();
    picture.pixel(320, 100, 1);
    bytes.clear();
    encoder.encode(picture.picture(), bytes);
    // A cursor move, the colour, and one braille character.
    EXPECT_LE(bytes.size(), 8u + 19u + 3u) << bytes;
    EXPECT_GE(bytes.size(), 3u);
}

TEST(TerminalDamage, TheLastCellStaysUntouchedWhereWritingItScrolls) {
    TerminalCapabilities capabilities = xterm_capabilities();
    capabilities.bottom_right_scrolls = true;
    TerminalCodes codes(capabilities);
    // 4:3 at 8 x 3 cells fills the terminal, so the picture's corner is the last cell.
    CellEncoder encoder(codes, CellStyle::braille, ColourDepth::colours256);
    encoder.set_size(8, 3);
    TestPicture picture;
    picture.line(0, 479, 639, 479, 1);
    std::string bytes;
    encoder.encode(picture.picture(), bytes);
    TerminalModel terminal(8, 3);
    terminal.forbid_last_cell();
    terminal.play(bytes);
    EXPECT_EQ(terminal.cells()[16].glyph, 0x28C0u);  // the bottom line in the other cells
    EXPECT_EQ(terminal.cells()[22].glyph, 0x28C0u);
    EXPECT_EQ(terminal.cells()[23].glyph, static_cast<uint32_t>(' '));
}

TEST(TerminalDamageBound, CountsCharactersRunsOfOnePenAndColours) {
    const TerminalCodes codes(xterm_capabilities());
    const ColourKey red = direct_colour(255, 0, 0), blue = direct_colour(0, 0, 255);
    const TerminalCell dots{0x28FF, red, default_colour};
    std::vector<TerminalCell> shown(4 * 8), next(4 * 8);
    shown[8 + 1] = dots;
    next[2] = next[3] = next[5] = dots;  // two runs in the first row, a cell apart
    next[8] = TerminalCell{0x28FF, blue, default_colour};
    next[8 + 1] = TerminalCell{};  // a blank goes with the cell beside it
    next[16] = dots;
    next[16 + 1] = TerminalCell{0x28FF, blue, default_colour};  // another colour: its own run
    next[24 + 7] = TerminalCell{'A', default_colour, default_colour};
    const DamageBound bound = damage_lower_bound(shown, next, 8, codes);
    EXPECT_EQ(bound.character_bytes, 6u * 3u + 1u + 1u);
    EXPECT_EQ(bound.runs, 6u);
    // Red, blue and the terminal's own foreground: one may be set already, the dearest.
    std::string red_code, blue_code;
    codes.foreground(red_code, red);
    codes.foreground(blue_code, blue);
    EXPECT_EQ(bound.colour_bytes,
              red_code.size() + blue_code.size() + codes.plain().size() -
                  std::max({red_code.size(), blue_code.size(), codes.plain().size()}));
}

// Pictures of a few runs on a 20 x 12 terminal of blanks, with the cheapest moves between them
// worked out by hand from xterm's codes.
struct BoundMoveCase {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // (row, column) of the cells that get dots
    std::vector<std::pair<int, int>> staying;  // cells showing dots before and after
    CursorPlace cursor;
    size_t move_bytes;
};

class TerminalDamageBoundMoves : public testing::TestWithParam<BoundMoveCase> {};

TEST_P(TerminalDamageBoundMoves, ChargeTheCheapestWayIntoEachRun) {
    const BoundMoveCase& c = GetParam();
    TerminalCodes codes(xterm_capabilities());
    codes.set_output_raw(true);
    constexpr int columns = 20, rows = 12;
    const TerminalCell dots{0x28FF, default_colour, default_colour};
    std::vector<TerminalCell> shown(columns * rows), next(columns * rows);
    for (auto [row, column] : c.staying) {
        shown[static_cast<size_t>(row * columns + column)] = dots;
        next[static_cast<size_t>(row * columns + column)] = dots;
    }
    for (auto [row, column] : c.changed) {
        next[static_cast<size_t>(row * columns + column)] = dots;
    }
    EXPECT_EQ(damage_lower_bound(shown, next, columns, codes, c.cursor).move_bytes, c.move_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TerminalDamageBoundMoves,
    testing::Values(
        // Written from where the cursor stands, the first run costs no move.
        BoundMoveCase{"one_run_under_the_cursor", {{3, 4}, {3, 5}}, {}, {3, 4}, 0},
        // Wherever the cursor is, some run can be the one it stands on.
        BoundMoveCase{"cursor_not_known", {{3, 4}, {7, 11}}, {}, {}, 6},
        // The dots between: a step right or the cell written again, three bytes either way.
        BoundMoveCase{"one_braille_cell_apart", {{0, 2}, {0, 4}}, {{0, 3}}, {0, 2}, 3},
        // A blank between costs its one byte written again.
        BoundMoveCase{"one_blank_apart", {{0, 2}, {0, 4}}, {}, {0, 2}, 1},
        // The next row's start: a carriage return and three line feeds.
        BoundMoveCase{"rows_apart_at_the_start", {{1, 5}, {4, 0}}, {}, {1, 5}, 4},
        // Far off: the cursor address, eight bytes, beats a move down and across (nine).
        BoundMoveCase{"far_apart", {{1, 2}, {10, 15}}, {}, {1, 2}, 8},
        // A line down to the right: a line feed from just right of the cell above, each.
        BoundMoveCase{"down_a_line", {{2, 4}, {3, 5}, {4, 6}}, {}, {2, 4}, 2},
        // Runs beside each other need no move at all.
        BoundMoveCase{"side_by_side", {{5, 3}, {5, 4}, {5, 5}}, {}, {5, 3}, 0}),
    [](const testing::TestParamInfo<BoundMoveCase>& info) { return info.param.name; });

// The fewest bytes that write the changed cells (their foregrounds among pens, the background
// the terminal's own), found by trying every way: from each place the cursor can stand, with
// each set of cells written so far and each pen, write the cell under the cursor (a changed one,
// or one that stays, as it shows) if the pen can, set another pen, or move anywhere with one of
// the codes' shapes. The pen starts as the terminal's own colours.
size_t fewest_bytes(const std::vector<TerminalCell>& shown, const std::vector<TerminalCell>& next,
                    int columns, const TerminalCodes& codes, CursorPlace cursor,
                    const std::vector<ColourKey>& pens = {default_colour}) {
    const int rows = static_cast<int>(next.size()) / columns;
    std::vector<size_t> changed;
    for (size_t cell = 0; cell < next.size(); ++cell) {
        if (!(shown[cell] == next[cell])) {
            changed.push_back(cell);
        }
    }
    // A state: the pen, the place (the last for the margin, where the cursor is not known) and
    // the set of changed cells written.
    const size_t places = next.size() + 1, unknown = next.size();
    const size_t all = (size_t{1} << changed.size()) - 1;
    std::vector<size_t> bytes((places * pens.size()) << changed.size(), SIZE_MAX);
    using Entry = std::pair<size_t, size_t>;  // bytes, state
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    auto reach = [&](size_t pen, size_t place, size_t written, size_t cost) {
        const size_t state = (written * places + place) * pens.size() + pen;
        if (cost < bytes[state]) {
            bytes[state] = cost;
            queue.push({cost, state});
        }
    };
    reach(0, cursor.known() ? static_cast<size_t>(cursor.row * columns + cursor.column) : unknown,
          0, 0);
    std::vector<size_t> pen_bytes;
    for (ColourKey pen : pens) {
        std::string code = pen == default_colour ? std::string(codes.plain()) : std::string();
        if (pen != default_colour) {
            codes.foreground(code, pen);
        }
        pen_bytes.push_back(code.size());
    }
    const auto no_rewrite = [](int, int, int, int, size_t) { return TerminalCodes::no_move; };
    while (!queue.empty()) {
        const auto [cost, state] = queue.top();
        queue.pop();
        const size_t pen = state % pens.size(), place = state / pens.size() % places,
                     written = state / pens.size() / places;
        if (cost != bytes[state]) {
            continue;
        }
        if (written == all) {
            return cost;
        }
        const CursorPlace from = place == unknown ? CursorPlace{}
                                                  : CursorPlace{static_cast<int>(place) / columns,
                                                                static_cast<int>(place) % columns};
        if (place != unknown && (next[place].glyph == ' ' || next[place].foreground == pens[pen])) {
            size_t now_written = written;
            for (size_t k = 0; k < changed.size(); ++k) {
                now_written |= changed[k] == place ? size_t{1} << k : 0;
            }
            const size_t right = static_cast<size_t>(from.column) + 1 < static_cast<size_t>(columns)
                                     ? place + 1
                                     : unknown;
            reach(pen, right, now_written,
                  cost + static_cast<size_t>(glyph_bytes(next[place].glyph)));
        }
        for (size_t other = 0; other < pens.size(); ++other) {
            reach(other, place, written, cost + pen_bytes[other]);
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                reach(pen, static_cast<size_t>(row * columns + column), written,
                      cost + cheapest_cursor_move(codes, from, {row, column}, no_rewrite).bytes);
            }
        }
    }
    return SIZE_MAX;
}

// Small random pictures, every other one in three colours: the bound is no more than the
// fewest bytes any writer could send.
TEST(TerminalDamageBound, NeverAboveTheFewestBytesPossible) {
    TerminalCodes codes(xterm_capabilities());
    codes.set_output_raw(true);
    constexpr int columns = 7, rows = 4;
    const std::vector<ColourKey> pens = {default_colour, direct_colour(255, 0, 0),
                                         direct_colour(0, 0, 255)};
    std::mt19937 random(5);
    for (int picture = 0; picture < 200; ++picture) {
        const size_t colours = picture % 2 == 0 ? 1 : pens.size();
        auto colour = [&] { return pens[random() % colours]; };
        std::vector<TerminalCell> shown(columns * rows), next(columns * rows);
        for (int k = 0; k < 6; ++k) {
            const size_t cell = random() % next.size();
            shown[cell] = next[cell] = TerminalCell{0x28FF, colour(), default_colour};
        }
        const int changes = 1 + static_cast<int>(random() % 7);
        for (int k = 0; k < changes; ++k) {
            next[random() % next.size()] =
                random() % 4 == 0 ? TerminalCell{}
                                  : TerminalCell{static_cast<uint32_t>(0x2801 + random() % 200),
                                                 colour(), default_colour};
        }
        const CursorPlace cursor = random() % 4 == 0
                                       ? CursorPlace{}
                                       : CursorPlace{static_cast<int>(random() % rows),
                                                     static_cast<int>(random() % columns)};
        ASSERT_LE(damage_lower_bound(shown, next, columns, codes, cursor).total(),
                  fewest_bytes(shown, next, columns, codes, cursor,
                               {pens.begin(), pens.begin() + static_cast<long>(colours)}))
            << "picture " << picture;
    }
}

// Random pictures: whatever the writer sends, the bound is no more.
TEST(TerminalDamageBound, NeverAboveWhatTheWriterSends) {
    TerminalCodes codes(xterm_capabilities());
    codes.set_output_raw(true);
    constexpr int columns = 17, rows = 7;
    DamageWriter writer(codes);
    writer.set_size(columns, rows);
    std::mt19937 random(12);
    const ColourKey colours[] = {default_colour, direct_colour(255, 0, 0),
                                 direct_colour(0, 0, 255)};
    std::vector<TerminalCell> next(columns * rows);
    std::string bytes;
    writer.write(next, bytes);
    for (int picture = 0; picture < 300; ++picture) {
        const std::vector<TerminalCell> before = writer.shown();
        const CursorPlace cursor = writer.cursor();
        const TerminalCell pen = writer.pen();
        const int changes = static_cast<int>(random() % 12);
        for (int change = 0; change < changes; ++change) {
            TerminalCell& cell = next[random() % next.size()];
            cell = random() % 3 == 0 ? TerminalCell{}
                                     : TerminalCell{static_cast<uint32_t>(0x2800 + random() % 256),
                                                    colours[random() % 3], default_colour};
        }
        bytes.clear();
        writer.write(next, bytes);
        ASSERT_GE(bytes.size(),
                  damage_lower_bound(before, next, columns, codes, cursor, pen).total())
            << "picture " << picture;
    }
}

TEST(TerminalDamage, WhatASkippedPictureChangedIsShownWithTheNext) {
    TerminalCodes codes(xterm_capabilities());
    CellEncoder encoder(codes, CellStyle::braille, ColourDepth::colours256);
    encoder.set_size(80, 24);
    TerminalModel terminal(80, 24);
    TestPicture picture;
    picture.line(0, 240, 639, 240, 1);
    std::string bytes;
    encoder.encode(picture.picture(), bytes);
    picture.shown();
    // Near the top, in a picture the terminal had no room for.
    picture.line(50, 20, 600, 30, 2);
    encoder.skip(picture.picture());
    picture.shown();
    // Near the bottom: this picture says only that changed.
    picture.line(50, 450, 600, 460, 3);
    encoder.encode(picture.picture(), bytes);
    terminal.play(bytes);
    std::vector<TerminalCell> expected;
    encoder.render(picture.picture(), expected);
    EXPECT_EQ(terminal.cells(), expected);
}

// The adapter's own changes, as a running program makes them (lines moved, entries changed,
// text written, the screen cleared), with some pictures skipped: sampling and comparing only
// the rows they reach writes the very bytes that comparing every row writes.
struct FollowCase {
    platform::AdapterKind monitor;
    int16_t mode;
    CellStyle style;
    int columns, rows;
};

class TerminalFollowsChanges : public testing::TestWithParam<FollowCase> {};

TEST_P(TerminalFollowsChanges, TheBytesAreThoseOfComparingEveryRow) {
    const FollowCase& c = GetParam();
    TerminalCodes codes(xterm_capabilities());
    codes.set_output_raw(true);
    CellEncoder following(codes, c.style, ColourDepth::colours256);
    CellEncoder comparing_all(codes, c.style, ColourDepth::colours256);
    following.set_size(c.columns, c.rows);
    comparing_all.set_size(c.columns, c.rows);
    platform::Adapter adapter(c.monitor);
    ASSERT_TRUE(adapter.select_mode(c.mode));
    std::mt19937 random(271828);
    std::uniform_int_distribution<int> coordinate(-40, 680), colour(0, 15);
    std::vector<std::pair<int16_t, int16_t>> ends(6, {320, 100});
    const int height = adapter.picture().height;
    size_t written = 0;
    for (int frame = 0; frame < 200; ++frame) {
        // Each line moves a little: erased in the background and drawn again.
        for (size_t line = 0; line < ends.size(); ++line) {
            auto& [x, y] = ends[line];
            adapter.set_draw_colour(0);
            adapter.move_to(320, 175);
            adapter.line_to(x, y);
            x = static_cast<int16_t>(x + coordinate(random) % 23 - 11);
            y = static_cast<int16_t>(y + coordinate(random) % 17 - 8);
            adapter.set_draw_colour(static_cast<int16_t>(1 + line % 15));
            adapter.move_to(320, 175);
            adapter.line_to(x, y);
        }
        // A dot on a row of its own, a different row each frame, so that rows of cells that share
        // a pixel row are caught as well.
        adapter.set_draw_colour(static_cast<int16_t>(1 + frame % 15));
        adapter.move_to(static_cast<int16_t>(frame * 53 % 640),
                        static_cast<int16_t>(frame * 7 % height));
        adapter.line_to(static_cast<int16_t>(frame * 53 % 640),
                        static_cast<int16_t>(frame * 7 % height));
        if (frame % 9 == 4) {
            adapter.set_palette(static_cast<int16_t>(1 + frame % 15),
                                static_cast<uint32_t>(random()) & 0x003F3F3F);
        }
        if (frame % 13 == 6) {
            adapter.set_text_cursor(static_cast<int16_t>(1 + frame % 25),
                                    static_cast<int16_t>(1 + frame * 7 % 70));
            adapter.set_text_colour(static_cast<int16_t>(colour(random)));
            adapter.write_text(frame % 2 == 0 ? "Width adjust /W99 " : "Depth /D4");
        }
        if (frame == 120) {
            adapter.clear();
        }
        if (frame == 150) {
            adapter.set_palette(0, 0x00000010);
        }
        platform::Picture picture = adapter.picture();
        if (frame % 4 == 1 || frame % 7 == 3) {
            following.skip(picture);
        } else {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            std::string followed, compared;
            following.encode(picture, followed);
            picture.changes.whole = true;
            comparing_all.encode(picture, compared);
            ASSERT_EQ(followed, compared);
            written += followed.size();
        }
        adapter.mark_shown();
    }
    EXPECT_GT(written, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndSizes, TerminalFollowsChanges,
    testing::Values(
        FollowCase{platform::AdapterKind::vga, mode_640x480x16, CellStyle::braille, 160, 50},
        // Fewer terminal rows than text rows: two text rows can land on one terminal row.
        FollowCase{platform::AdapterKind::ega, mode_640x350x16, CellStyle::ascii, 41, 13},
        // More dots than pixel rows: a pixel row is read by two rows of cells.
        FollowCase{platform::AdapterKind::cga, mode_640x200x2, CellStyle::braille, 230, 70},
        FollowCase{platform::AdapterKind::vga, mode_640x480x16, CellStyle::blocks, 97, 31}));

TEST(TerminalColours, DepthComesFromTheOptionsThenColortermThenTerminfo) {
    TerminalCapabilities full = xterm_capabilities();
    TerminalCapabilities direct = full;
    direct.direct_colour = true;
    TerminalCapabilities eight = full;
    eight.max_colours = 8;
    TerminalCapabilities none = full;
    none.max_colours = -1;
    none.set_foreground.clear();
    struct Case {
        ColourDepth requested;
        const char* colorterm;
        const TerminalCapabilities* capabilities;
        ColourDepth expected;
    };
    const Case cases[] = {
        {ColourDepth::automatic, "truecolor", &full, ColourDepth::truecolour},
        {ColourDepth::automatic, "24bit", &eight, ColourDepth::truecolour},
        {ColourDepth::automatic, "yes", &full, ColourDepth::colours256},
        {ColourDepth::automatic, nullptr, &direct, ColourDepth::truecolour},
        {ColourDepth::automatic, nullptr, &full, ColourDepth::colours256},
        {ColourDepth::automatic, nullptr, &eight, ColourDepth::colours16},
        {ColourDepth::automatic, nullptr, &none, ColourDepth::mono},
        {ColourDepth::colours16, "truecolor", &direct, ColourDepth::colours16},
        {ColourDepth::mono, nullptr, &full, ColourDepth::mono},
        {ColourDepth::truecolour, nullptr, &none, ColourDepth::truecolour},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_colour_depth(c.requested, c.colorterm, *c.capabilities), c.expected)
            << (c.colorterm ? c.colorterm : "(no COLORTERM)") << ", " << c.capabilities->max_colours
            << " colours";
    }
}

TEST(TerminalCellStyle, ComesFromTheOptionsThenTheLocalesCharacterSet) {
    struct Case {
        std::optional<CellStyle> requested;
        const char* codeset;
        CellStyle expected;
    };
    const Case cases[] = {
        {std::nullopt, "UTF-8", CellStyle::braille},
        {std::nullopt, "utf8", CellStyle::braille},
        {std::nullopt, "ANSI_X3.4-1968", CellStyle::ascii},
        {std::nullopt, "ISO-8859-1", CellStyle::ascii},
        {std::nullopt, "", CellStyle::ascii},
        {CellStyle::blocks, "ANSI_X3.4-1968", CellStyle::blocks},
        {CellStyle::braille, "", CellStyle::braille},
        {CellStyle::ascii, "UTF-8", CellStyle::ascii},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_cell_style(c.requested, c.codeset), c.expected) << c.codeset;
    }
}

void set_variable(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// An environment variable as it was, put back when the test ends.
class SavedVariable {
  public:
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        if (value != nullptr) {
            value_ = value;
        }
    }
    ~SavedVariable() { set_variable(name_, value_ ? value_->c_str() : nullptr); }

  private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(TerminalCellStyle, TheEnvironmentsCodesetLeavesTheProgramsLocaleAlone) {
    struct Case {
        const char* lc_all;
        const char* lang;
        std::string expected;
    };
    const Case cases[] = {
        {"C.UTF-8", nullptr, "UTF-8"},
        {"C", "C.UTF-8", "ANSI_X3.4-1968"},
        {nullptr, "C.UTF-8", "UTF-8"},
        // Not installed here: the name still says what the terminal uses.
        {"xx_YY.UTF-8@variant", nullptr, "UTF-8"},
        {"xx_YY", nullptr, ""},
    };
    const SavedVariable lc_all("LC_ALL"), lc_ctype("LC_CTYPE"), lang("LANG");
    unsetenv("LC_CTYPE");
    for (const Case& c : cases) {
        set_variable("LC_ALL", c.lc_all);
        set_variable("LANG", c.lang);
        EXPECT_EQ(environment_codeset(), c.expected)
            << (c.lc_all ? c.lc_all : "(no LC_ALL)") << ", " << (c.lang ? c.lang : "(no LANG)");
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    }
}

TEST(TerminalColours, NearestColoursOfEachDepth) {
    struct Case {
        ColourDepth depth;
        int max_colours;
        Rgb colour;
        ColourKey expected;
    };
    const Case cases[] = {
        {ColourDepth::truecolour, 256, Rgb{1, 2, 3}, direct_colour(1, 2, 3)},
        {ColourDepth::colours256, 256, Rgb{255, 0, 0}, indexed_colour(196)},
        {ColourDepth::colours256, 256, Rgb{0, 0, 0}, indexed_colour(16)},
        {ColourDepth::colours256, 256, Rgb{255, 255, 255}, indexed_colour(231)},
        {ColourDepth::colours256, 256, Rgb{128, 128, 128}, indexed_colour(244)},
        {ColourDepth::colours256, 256, Rgb{0, 170, 170}, indexed_colour(37)},
        {ColourDepth::colours16, 16, Rgb{255, 255, 255}, indexed_colour(15)},
        {ColourDepth::colours16, 8, Rgb{255, 255, 255}, indexed_colour(7)},
        {ColourDepth::colours16, 16, Rgb{0, 0, 170}, indexed_colour(4)},
        {ColourDepth::colours16, 16, Rgb{255, 85, 85}, indexed_colour(9)},
        {ColourDepth::mono, 256, Rgb{255, 0, 0}, default_colour},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            colour_key_for(c.depth, c.max_colours, c.colour.red, c.colour.green, c.colour.blue),
            c.expected)
            << int(c.colour.red) << " " << int(c.colour.green) << " " << int(c.colour.blue);
    }
}

TEST(TerminalCodes, SequencesComeFromTheTerminfoEntry) {
    TerminalCapabilities capabilities;
    std::string message;
    ASSERT_TRUE(load_terminal_capabilities("xterm-256color", -1, capabilities, message)) << message;
    EXPECT_EQ(capabilities.max_colours, 256);
    EXPECT_FALSE(capabilities.bottom_right_scrolls);
    EXPECT_EQ(capabilities.enter_alternate.substr(0, 8), "\x1b[?1049h");
    TerminalCodes codes(capabilities);
    std::string out;
    codes.move_to(out, 0, 0);
    codes.move_to(out, 49, 159);
    codes.move_right(out, 3);
    codes.foreground(out, indexed_colour(3));
    codes.foreground(out, indexed_colour(12));
    codes.foreground(out, indexed_colour(196));
    codes.background(out, indexed_colour(17));
    codes.foreground(out, direct_colour(1, 20, 255));
    EXPECT_EQ(out,
              "\x1b[1;1H\x1b[50;160H\x1b[3C\x1b[33m\x1b[94m\x1b[38;5;196m\x1b[48;5;17m"
              "\x1b[38;2;1;20;255m");
    // Relative moves take the shorter of the one-cell string repeated and the counted one;
    // a line feed moves down only once output processing is off.
    out.clear();
    codes.move_left(out, 3);
    codes.move_left(out, 5);
    codes.move_down(out, 2);
    codes.set_output_raw(true);
    codes.move_down(out, 2);
    codes.move_right(out, 1);
    codes.move_up(out, 1);
    codes.move_up(out, 3);
    ASSERT_TRUE(codes.move_to_column(out, 41));
    // Up a row is the reverse index, a byte shorter than the cursor up.
    EXPECT_EQ(out, "\b\b\b\x1b[5D\x1b[2B\n\n\x1b[C\x1bM\x1b[3A\x1b[42G");
    // What the damage writer weighs a move by is what the move writes.
    for (bool raw : {false, true}) {
        codes.set_output_raw(raw);
        for (int count : {1, 2, 3, 4, 5, 9, 10, 99, 100, 1000}) {
            SCOPED_TRACE(testing::Message() << count << (raw ? " raw" : ""));
            auto written = [&](auto move) {
                std::string bytes;
                move(bytes);
                return bytes.size();
            };
            EXPECT_EQ(codes.move_right_bytes(count),
                      written([&](std::string& b) { codes.move_right(b, count); }));
            EXPECT_EQ(codes.move_left_bytes(count),
                      written([&](std::string& b) { codes.move_left(b, count); }));
            EXPECT_EQ(codes.move_down_bytes(count),
                      written([&](std::string& b) { codes.move_down(b, count); }));
            EXPECT_EQ(codes.move_up_bytes(count),
                      written([&](std::string& b) { codes.move_up(b, count); }));
            EXPECT_EQ(codes.move_to_column_bytes(count),
                      written([&](std::string& b) { codes.move_to_column(b, count); }));
            EXPECT_EQ(codes.move_to_bytes(count, count / 3),
                      written([&](std::string& b) { codes.move_to(b, count, count / 3); }));
        }
    }
    // Its arrow keys are among the keys it names.
    bool has_up = false;
    for (const auto& [sequence, code] : capabilities.keys) {
        has_up = has_up || (sequence == "\x1bOA" && code == platform::bios_up);
    }
    EXPECT_TRUE(has_up);
}

TEST(TerminalCodes, AnUnusableTerminalTypeIsRefusedWithAReason) {
    TerminalCapabilities capabilities;
    std::string message;
    EXPECT_FALSE(load_terminal_capabilities("dumb", -1, capabilities, message));
    EXPECT_NE(message.find("cannot place the cursor"), std::string::npos) << message;
    EXPECT_FALSE(load_terminal_capabilities("no-such-terminal-type", -1, capabilities, message));
    EXPECT_NE(message.find("not known"), std::string::npos) << message;
}

TEST(TerminalCodes, AnEntryThatIsNotAnsiIsExpandedThroughTerminfo) {
    TerminalCapabilities capabilities = xterm_capabilities();
    capabilities.cursor_address = "\x1b=%p1%' '%+%c%p2%' '%+%c";  // a VT52-like address
    capabilities.cursor_right.clear();
    capabilities.cursor_right_one.clear();
    TerminalCodes codes(capabilities);
    std::string out;
    EXPECT_FALSE(codes.move_right(out, 2));
    codes.move_to(out, 2, 5);
    EXPECT_EQ(out, "\x1b=\"%");
}

}  // namespace
