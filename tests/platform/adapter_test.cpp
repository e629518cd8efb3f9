// The emulated adapter: modes per monitor, the configuration record, palette and shown colours,
// lines through the pen, and text in graphics mode.
#include "platform/adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/font_data.h"

namespace {

using platform::Adapter;
using platform::AdapterKind;
using platform::Picture;
using platform::Rgb;
using platform::TextCell;

// Packs a palette value with red in the lowest byte: colour_value(0x3F, 0x00, 0x15) is 0x15003F.
// Nothing is masked here, so a test can pass a level above 0x3F on purpose and see what the
// adapter makes of it.
constexpr uint32_t colour_value(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}

// The adapter is large (a 640 x 480 framebuffer); keep it off the test's stack.
std::unique_ptr<Adapter> adapter_in(AdapterKind monitor, int16_t mode) {
    // A new adapter is already in text mode, so that mode needs no call. The check is EXPECT and
    // not ASSERT because ASSERT returns without a value, which a function that returns the adapter
    // cannot do; after a failure the test goes on with the adapter as it is.
    auto adapter = std::make_unique<Adapter>(monitor);
    if (mode != platform::text_mode) {
        EXPECT_TRUE(adapter->select_mode(mode));
    }
    return adapter;
}

// Takes a copy of the framebuffer, one palette index per pixel, so a snapshot stays as it was
// while the test draws on. In text mode the picture's height is 0 and the result is empty.
std::vector<uint8_t> pixels_of(const Adapter& adapter) {
    const Picture picture = adapter.picture();
    return std::vector<uint8_t>(picture.pixels, picture.pixels + picture.width * picture.height);
}

int count_pixels(const Adapter& adapter, uint8_t colour) {
    int count = 0;
    for (uint8_t pixel : pixels_of(adapter)) {
        count += pixel == colour;
    }
    return count;
}

// Row and column count from 0 here, while set_text_cursor counts both from 1: text written at
// cursor (5, 9) is found at (4, 8).
TextCell text_at(const Adapter& adapter, int row, int column) {  // from 0
    return adapter.picture().text[row * platform::text_columns + column];
}

TEST(AdapterConfig, ReportsTheModeAndTheMonitor) {
    struct Case {
        AdapterKind monitor;
        int16_t mode;
        DisplayConfig expected;
    };
    // The columns are pixels across and down, text columns and rows, colours, bits per pixel,
    // pages, mode, adapter, monitor and memory. In the graphics rows the colours are 2 to the
    // power of the bits per pixel (4 bits, 16 colours); the text rows report 16 colours with 0
    // bits and 0 pixels.
    const Case cases[] = {
        {AdapterKind::vga, 3, {0, 0, 80, 25, 16, 0, 8, 3, 0x10, 0x10, 256}},
        {AdapterKind::vga, 18, {640, 480, 80, 30, 16, 4, 1, 18, 0x10, 0x10, 256}},
        {AdapterKind::vga, 16, {640, 350, 80, 25, 16, 4, 2, 16, 0x10, 0x10, 256}},
        {AdapterKind::vga, 6, {640, 200, 80, 25, 2, 1, 1, 6, 0x10, 0x10, 256}},
        {AdapterKind::ega, 3, {0, 0, 80, 25, 16, 0, 8, 3, 0x04, 0x04, 256}},
        {AdapterKind::ega, 16, {640, 350, 80, 25, 16, 4, 2, 16, 0x04, 0x04, 256}},
        {AdapterKind::ega, 6, {640, 200, 80, 25, 2, 1, 1, 6, 0x04, 0x04, 256}},
        {AdapterKind::cga, 3, {0, 0, 80, 25, 16, 0, 8, 3, 0x02, 0x02, 16}},
        {AdapterKind::cga, 6, {640, 200, 80, 25, 2, 1, 1, 6, 0x02, 0x02, 16}},
        {AdapterKind::mono, 3, {0, 0, 80, 25, 16, 0, 8, 3, 0x01, 0x01, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "monitor " << static_cast<int>(c.monitor) << " mode " << c.mode);
        auto adapter = adapter_in(c.monitor, c.mode);
        DisplayConfig config;
        // Fills the record with a pattern no case expects, so that a field query() leaves
        // unwritten shows up as 0x5A5A (23130) instead of passing by a lucky zero.
        std::memset(&config, 0x5A, sizeof config);
        adapter->query(config);
        const DisplayConfig& e = c.expected;
        // Both lists name the fields in the same order, so the position of a difference in the
        // failure message tells which field is wrong.
        const std::vector<int16_t> got = {
            config.pixels_across, config.pixels_down,    config.text_columns,  config.text_rows,
            config.colours,       config.bits_per_pixel, config.video_pages,   config.mode,
            config.adapter,       config.monitor,        config.adapter_memory};
        const std::vector<int16_t> want = {e.pixels_across, e.pixels_down,   e.text_columns,
                                           e.text_rows,     e.colours,       e.bits_per_pixel,
                                           e.video_pages,   e.mode,          e.adapter,
                                           e.monitor,       e.adapter_memory};
        EXPECT_EQ(got, want);
    }
}

TEST(AdapterModes, EachMonitorShowsOnlyItsModes) {
    struct Case {
        AdapterKind monitor;
        std::vector<int16_t> shown;
    };
    const Case cases[] = {
        {AdapterKind::vga, {18, 16, 6, 3}},
        {AdapterKind::ega, {16, 6, 3}},
        {AdapterKind::cga, {6, 3}},
        {AdapterKind::mono, {3}},
    };
    // Every monitor is tried with every mode of the list, including numbers that no monitor shows
    // (7, 13, 19, 0 and -1). Each try gets a new adapter, so a refused mode must leave it in text
    // mode, not in the mode of an earlier try.
    for (const Case& c : cases) {
        for (int16_t mode : {18, 16, 6, 3, 7, 13, 19, 0, -1}) {
            SCOPED_TRACE(testing::Message()
                         << "monitor " << static_cast<int>(c.monitor) << " mode " << mode);
            Adapter adapter(c.monitor);
            const bool can = std::find(c.shown.begin(), c.shown.end(), mode) != c.shown.end();
            EXPECT_EQ(adapter.select_mode(mode), can);
            EXPECT_EQ(adapter.mode(), can ? mode : platform::text_mode);
        }
    }
}

TEST(AdapterModes, RefusedModeLeavesTheScreenAlone) {
    auto adapter = adapter_in(AdapterKind::ega, 16);
    // The line makes the screen differ from a blank one; without it, a refusal that wrongly
    // cleared the pixels would go unnoticed.
    adapter->move_to(3, 4);
    adapter->line_to(40, 9);
    const std::vector<uint8_t> before = pixels_of(*adapter);
    EXPECT_FALSE(adapter->select_mode(18));
    EXPECT_EQ(adapter->mode(), 16);
    EXPECT_EQ(pixels_of(*adapter), before);
}

// Changes everything a mode owns (palette, draw colour, pen, text colour, cursor, pixels and
// text), then selects a mode and expects the defaults back. The first case selects mode 18 while
// already in it, so choosing the current mode again must reset as much as a change does.
TEST(AdapterModes, SelectingAModeStartsAfresh) {
    for (int16_t mode : {18, 16, 6}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        auto adapter = adapter_in(AdapterKind::vga, 18);
        adapter->set_palette(1, colour_value(1, 2, 3));
        adapter->set_draw_colour(1);
        adapter->move_to(100, 100);
        adapter->line_to(200, 150);
        adapter->set_text_colour(1);
        adapter->set_text_cursor(5, 9);
        adapter->write_text("Q");
        const uint64_t serial = adapter->picture().serial;

        ASSERT_TRUE(adapter->select_mode(mode));
        const Picture picture = adapter->picture();
        // The serial must keep growing across a mode change; were it to start again, a reader
        // comparing serials could take the new picture for one it had already seen.
        EXPECT_GT(picture.serial, serial);
        // The new height sets the expected count: 480, 350 or 200 rows of 640 pixels, all of index
        // 0.
        EXPECT_EQ(count_pixels(*adapter, 0), 640 * picture.height);
        EXPECT_EQ(text_at(*adapter, 4, 8), (TextCell{0, 0}));
        const int highest = mode == 6 ? 1 : 15;
        // Entry 1 had been set to 0x030201. It must return to the mode's own default: white in the
        // two-colour mode, blue in the 16-colour ones.
        EXPECT_EQ(adapter->palette_value(1), mode == 6 ? 0x3F3F3Fu : 0x2A0000u);

        // The pen is back at the top left, and lines and text use the highest index.
        adapter->line_to(3, 0);
        for (int x = 0; x <= 3; ++x) {
            EXPECT_EQ(adapter->pixel(x, 0), highest);
        }
        adapter->write_text("W");
        EXPECT_EQ(text_at(*adapter, 0, 0), (TextCell{'W', static_cast<uint8_t>(highest)}));
    }
}

// Going back to text mode succeeds like any other mode change, but the picture then has no pixel
// rows and no text rows, so code that reads it must cope with a height of 0.
TEST(AdapterModes, TextModeGivesBackTheStartUpState) {
    auto adapter = adapter_in(AdapterKind::vga, 6);
    adapter->line_to(50, 50);
    EXPECT_TRUE(adapter->select_mode(platform::text_mode));
    EXPECT_FALSE(adapter->graphics());
    const Picture picture = adapter->picture();
    EXPECT_EQ(picture.mode, platform::text_mode);
    EXPECT_EQ(picture.height, 0);
    EXPECT_EQ(picture.text_rows, 0);
    DisplayConfig config;
    adapter->query(config);
    EXPECT_EQ(config.mode, 3);
    EXPECT_EQ(config.pixels_across, 0);
}

TEST(AdapterPalette, DefaultsAreTheStandardColours) {
    // Values carry blue in the high byte and red in the low one, so entry 1 (0x2A0000) is blue and
    // entry 4 (0x00002A) is red. Entry 6 has its green halved to 0x15, which makes it brown rather
    // than dark yellow. Entries 8 to 15 use the levels 0x15 and 0x3F in place of 0 and 0x2A.
    auto adapter = adapter_in(AdapterKind::vga, 16);
    const uint32_t expected[16] = {
        0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
        0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F,
    };
    for (int index = 0; index < 16; ++index) {
        EXPECT_EQ(adapter->palette_value(index), expected[index]) << "entry " << index;
    }
    auto two_colours = adapter_in(AdapterKind::vga, 6);
    EXPECT_EQ(two_colours->palette_value(0), 0u);
    EXPECT_EQ(two_colours->palette_value(1), 0x3F3F3Fu);
}

TEST(AdapterPalette, OnlyTheModesEntriesAndSixBitLevelsAreTaken) {
    auto adapter = adapter_in(AdapterKind::vga, 18);
    // The top byte is dropped and each level keeps its low six bits, so all ones become 0x3F3F3F.
    adapter->set_palette(15, 0xFFFFFFFF);
    EXPECT_EQ(adapter->palette_value(15), 0x3F3F3Fu);
    // Levels are masked, not clamped: 0x41 becomes 0x01, 0x7F becomes 0x3F and 0xC5 becomes 0x05.
    // Clamping would give 0x3F for all three.
    adapter->set_palette(2, colour_value(0x41, 0x7F, 0xC5));
    EXPECT_EQ(adapter->palette_value(2), colour_value(0x01, 0x3F, 0x05));
    // Indexes just outside 0 to 15 must change nothing. All 16 entries are then searched, so an
    // index that wrapped round to entry 0 or 15 would be found.
    adapter->set_palette(16, 0x010101);
    adapter->set_palette(-1, 0x010101);
    for (int index = 0; index < 16; ++index) {
        EXPECT_NE(adapter->palette_value(index), 0x010101u);
    }

    auto two_colours = adapter_in(AdapterKind::vga, 6);
    // With two colours only entries 0 and 1 exist: entry 2 ignores the write and reads as 0, while
    // the same value is taken by entry 1.
    two_colours->set_palette(2, 0x3F);
    EXPECT_EQ(two_colours->palette_value(2), 0u);
    two_colours->set_palette(1, 0x3F);
    EXPECT_EQ(two_colours->palette_value(1), 0x3Fu);
}

// Pixels hold palette indexes, not colours, so a palette change must leave them alone and still
// raise the serial, or the new colours might not be seen as a change. The level 0x15 is shown as
// 85, since 21 * 255 / 63 is 85.
TEST(AdapterPalette, ChangeRecoloursThePictureWithoutTouchingPixels) {
    auto adapter = adapter_in(AdapterKind::vga, 18);
    adapter->set_draw_colour(3);
    adapter->move_to(10, 20);
    adapter->line_to(300, 41);
    const std::vector<uint8_t> before = pixels_of(*adapter);
    const Picture old_picture = adapter->picture();

    adapter->set_palette(3, colour_value(0x3F, 0x00, 0x15));
    const Picture picture = adapter->picture();
    EXPECT_EQ(pixels_of(*adapter), before);
    EXPECT_GT(picture.serial, old_picture.serial);
    EXPECT_EQ(picture.colours[3], (Rgb{255, 0, 85}));
    EXPECT_EQ(picture.colours[2], old_picture.colours[2]);
    EXPECT_EQ(adapter->pixel(10, 20), 3);
}

TEST(AdapterPalette, MonitorsShowTheirLevels) {
    struct Case {
        AdapterKind monitor;
        uint32_t colour;
        Rgb shown;
    };
    // A VGA level v is shown as v * 255 / 63, rounded to the nearest: 0x0F gives 60.7 and so 61,
    // where repeating the top bits in the low ones would give 60. An EGA level is shown as its top
    // two bits times 85: 0x0F gives 0, 0x10 and 0x1F both give 85, 0x2F gives 170 and 0x3E gives
    // 255.
    const Case cases[] = {
        // Analog: every 6-bit level, widened to 8 bits.
        {AdapterKind::vga, colour_value(0x3F, 0x15, 0x00), {255, 85, 0}},
        {AdapterKind::vga, colour_value(0x01, 0x2A, 0x20), {4, 170, 130}},
        {AdapterKind::vga, colour_value(0x0F, 0x10, 0x1F), {61, 65, 125}},
        // Enhanced: only the top two bits of each level count.
        {AdapterKind::ega, colour_value(0x0F, 0x10, 0x1F), {0, 85, 85}},
        {AdapterKind::ega, colour_value(0x20, 0x2F, 0x3F), {170, 170, 255}},
        {AdapterKind::ega, colour_value(0x01, 0x2A, 0x3E), {0, 170, 255}},
    };
    for (const Case& c : cases) {
        // No mode is selected: the shown colour depends on the monitor and the value alone.
        Adapter adapter(c.monitor);
        EXPECT_EQ(adapter.shown_colour(c.colour), c.shown)
            << "monitor " << static_cast<int>(c.monitor) << std::hex << " colour 0x" << c.colour;
    }
}

// On the CGA monitor entry 0 is shown black even when set to white, while entry 1 shows the colour
// it was given. The VGA monitor in the same mode does honour entry 0: red level 0x15 appears as
// 85.
TEST(AdapterPalette, TwoColourModeOnTheColourMonitorKeepsABlackBackground) {
    auto cga = adapter_in(AdapterKind::cga, 6);
    cga->set_palette(0, colour_value(0x3F, 0x3F, 0x3F));
    cga->set_palette(1, colour_value(0x00, 0x3F, 0x2A));
    EXPECT_EQ(cga->picture().colours[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(cga->picture().colours[1], (Rgb{0, 255, 170}));

    auto vga = adapter_in(AdapterKind::vga, 6);
    vga->set_palette(0, colour_value(0x15, 0x00, 0x00));
    EXPECT_EQ(vga->picture().colours[0], (Rgb{85, 0, 0}));
}

TEST(AdapterLines, DrawColourAboveTheHighestDrawsInTheHighest) {
    struct Case {
        int16_t mode;
        int16_t index;
        uint8_t drawn;
    };
    // Index 0 is kept as the background colour. An index past the mode's last one, or a negative
    // one, falls back to the highest: in mode 6 both 2 and -3 draw in 1, and in mode 18 both 16
    // and 300 draw in 15.
    const Case cases[] = {
        {6, 0, 0},  {6, 1, 1},    {6, 2, 1},    {6, 15, 1},    {6, -3, 1},
        {18, 7, 7}, {18, 15, 15}, {18, 16, 15}, {18, 300, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " index " << c.index);
        auto adapter = adapter_in(AdapterKind::vga, c.mode);
        adapter->move_to(0, 1);
        adapter->line_to(9, 1);  // in the highest index
        adapter->set_draw_colour(c.index);
        adapter->move_to(2, 1);
        adapter->line_to(5, 1);
        const uint8_t highest = c.mode == 6 ? 1 : 15;
        // The second line covers x 2 to 5, both ends included, over a first line from 0 to 9; the
        // pixels on either side prove that it neither overran nor recoloured what was drawn
        // before.
        const uint8_t expected[10] = {highest, highest, c.drawn, c.drawn, c.drawn,
                                      c.drawn, highest, highest, highest, highest};
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(adapter->pixel(x, 1), expected[x]) << "x " << x;
        }
    }
}

// The pen keeps the coordinates it was given, not those clipped to the screen. If it stopped at x
// 639, the last line would start from the wrong point and take a different slope.
TEST(AdapterLines, PenFollowsTheLinesAndRedrawingInBackgroundErases) {
    auto adapter = adapter_in(AdapterKind::vga, 16);
    adapter->set_draw_colour(2);
    adapter->move_to(600, 10);
    adapter->line_to(700, 10);  // runs off the right edge; the pen still ends at 700
    adapter->line_to(700, 20);  // wholly off the screen
    adapter->line_to(620, 349);
    EXPECT_EQ(adapter->pixel(639, 10), 2);
    EXPECT_EQ(adapter->pixel(620, 349), 2);

    // The expected screen is built by calling the rasteriser directly with the true end points.
    // The middle line, at x 700, is left out because it touches no pixel of a screen 640 wide.
    std::vector<uint8_t> expected(640 * 350, 0);
    platform::rasterise_line(expected.data(), 640, 350, 600, 10, 700, 10, 2);
    platform::rasterise_line(expected.data(), 640, 350, 700, 20, 620, 349, 2);
    EXPECT_EQ(pixels_of(*adapter), expected);

    // Erasing relies on the same end points, in the same order, giving the same pixels. A single
    // pixel left over would make the count fall short of 224000.
    adapter->set_draw_colour(0);
    adapter->move_to(600, 10);
    adapter->line_to(700, 10);
    adapter->line_to(700, 20);
    adapter->line_to(620, 349);
    EXPECT_EQ(count_pixels(*adapter, 0), 640 * 350);
}

// Drawing and writing before any graphics mode is selected must be accepted and leave no mark on
// the first graphics screen.
TEST(AdapterLines, NothingIsDrawnInTextMode) {
    Adapter adapter(AdapterKind::vga);
    adapter.move_to(0, 0);
    adapter.line_to(10, 10);
    adapter.write_text("x");
    ASSERT_TRUE(adapter.select_mode(18));
    EXPECT_EQ(count_pixels(adapter, 0), 640 * 480);
}

// The pixels of one text cell, row by row, as '#' for the text colour and '.' for background.
std::vector<std::string> cell_pixels(const Adapter& adapter, int row, int column, uint8_t colour) {
    // A cell is 8 pixels wide and as high as the mode's font: in mode 18, row 2 and column 1 cover
    // x 8 to 15 and y 32 to 47. Any third colour becomes '?', so remains of a line under the text
    // make a comparison fail.
    const int height = adapter.picture().cell_height;
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string line;
        for (int x = 0; x < 8; ++x) {
            const uint8_t pixel = adapter.pixel(column * 8 + x, row * height + y);
            line += pixel == colour ? '#' : pixel == 0 ? '.' : '?';
        }
        rows.push_back(line);
    }
    return rows;
}

TEST(AdapterText, EachModeUsesTheFontThatFillsItsRows) {
    struct Case {
        int16_t mode;
        int rows;
        int cell_height;
        const uint8_t* glyph_l;
    };
    // The glyph tables begin at first_character, not at code 0, so the code must be shifted before
    // it is used as an index.
    const int l = 'L' - platform::font::first_character;
    const Case cases[] = {
        {18, 30, 16, platform::font::glyphs_8x16[l]},
        {16, 25, 14, platform::font::glyphs_8x14[l]},
        {6, 25, 8, platform::font::glyphs_8x8[l]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        auto adapter = adapter_in(AdapterKind::vga, c.mode);
        const Picture picture = adapter->picture();
        EXPECT_EQ(picture.text_rows, c.rows);
        EXPECT_EQ(picture.cell_height, c.cell_height);
        EXPECT_EQ(c.rows * c.cell_height, picture.height);

        // 'L' in the last row and column: its stem on the left, its foot at the bottom.
        const uint8_t colour = c.mode == 6 ? 1 : 9;
        adapter->set_text_colour(colour);
        adapter->set_text_cursor(static_cast<int16_t>(c.rows), 80);
        adapter->write_text("L");
        const std::vector<std::string> cell = cell_pixels(*adapter, c.rows - 1, 79, colour);
        int left = 0, right = 0;
        for (int y = 0; y < c.cell_height; ++y) {
            std::string expected;
            for (int x = 0; x < 8; ++x) {
                // The highest bit of a glyph byte is the leftmost pixel.
                expected += (c.glyph_l[y] & (0x80 >> x)) != 0 ? '#' : '.';
                left += x < 4 && cell[y][x] == '#';
                right += x >= 4 && cell[y][x] == '#';
            }
            EXPECT_EQ(cell[y], expected) << "row " << y;
        }
        // Comparing with the font alone would also pass if the font data were mirrored; an 'L'
        // must have far more pixels in its left half. The count after it shows that nothing was
        // drawn outside the cell, and that filling the last cell did not move the screen.
        EXPECT_GT(left, 2 * right);
        EXPECT_EQ(count_pixels(*adapter, colour), left + right);
        EXPECT_EQ(text_at(*adapter, c.rows - 1, 79), (TextCell{'L', colour}));
    }
}

TEST(AdapterText, CharactersReplaceTheirWholeCells) {
    auto adapter = adapter_in(AdapterKind::vga, 18);
    // Lines through the cells first: text leaves no trace of them inside its cells.
    adapter->set_draw_colour(4);
    // These 16 lines fill y 32 to 47, exactly the third text row of mode 18, from x 0 to 100. The
    // text that follows starts in column 2 and takes nine cells, x 8 to 79, so pixels 7 and 80 are
    // the nearest ones it must leave alone.
    for (int y = 32; y < 48; ++y) {
        adapter->move_to(0, static_cast<int16_t>(y));
        adapter->line_to(100, static_cast<int16_t>(y));
    }
    adapter->set_text_colour(12);
    adapter->set_text_cursor(3, 2);
    adapter->write_text("Wirescape");
    adapter->set_text_colour(5);
    adapter->set_text_cursor(3, 2);
    // Overwrites "Wir" and leaves "escape" in its old colour, so the row reads "Hi!escape" in two
    // colours.
    adapter->write_text("Hi!");

    // The same nine characters on a clean screen, one row of cells starting at the top left, serve
    // as the reference; each cell must match whatever lay under it before.
    auto fresh = adapter_in(AdapterKind::vga, 18);
    fresh->set_text_colour(5);
    fresh->write_text("Hi!");
    fresh->set_text_colour(12);
    fresh->write_text("escape");
    for (int column = 0; column < 9; ++column) {
        const uint8_t colour = column < 3 ? 5 : 12;
        SCOPED_TRACE(testing::Message() << "column " << column);
        const std::vector<std::string> cell = cell_pixels(*adapter, 2, column + 1, colour);
        EXPECT_EQ(cell, cell_pixels(*fresh, 0, column, colour));
        int lit = 0, background = 0;
        for (const std::string& line : cell) {
            lit += std::count(line.begin(), line.end(), '#');
            background += std::count(line.begin(), line.end(), '.');
        }
        EXPECT_GT(lit, 0);
        EXPECT_GT(background, 0);
        // All 128 pixels must be either text or background, which rules out any left from the
        // lines.
        EXPECT_EQ(lit + background, 8 * 16);
    }
    // The line stays outside the cells: left of them and right of them.
    EXPECT_EQ(adapter->pixel(7, 40), 4);
    EXPECT_EQ(adapter->pixel(80, 40), 4);

    const uint8_t expected_colours[] = {5, 5, 5, 12, 12, 12, 12, 12, 12};
    const std::string written = "Hi!escape";
    for (int column = 0; column < 9; ++column) {
        EXPECT_EQ(text_at(*adapter, 2, column + 1),
                  (TextCell{written[column], expected_colours[column]}));
    }
    EXPECT_EQ(text_at(*adapter, 2, 0), (TextCell{0, 0}));
    EXPECT_EQ(text_at(*adapter, 2, 10), (TextCell{0, 0}));
}

// Column 79 leaves room for two characters, so "abc" puts 'c' at the start of the next row. On the
// last row there is no next one: the screen does not scroll, and the rest of the text is dropped.
TEST(AdapterText, TextWrapsAtTheLastColumnAndStopsBelowTheLastRow) {
    auto adapter = adapter_in(AdapterKind::vga, 16);
    adapter->set_text_cursor(1, 79);
    adapter->write_text("abc");
    EXPECT_EQ(text_at(*adapter, 0, 78).character, 'a');
    EXPECT_EQ(text_at(*adapter, 0, 79).character, 'b');
    EXPECT_EQ(text_at(*adapter, 1, 0).character, 'c');
    adapter->write_text("d");  // the cursor moved on after the wrap
    EXPECT_EQ(text_at(*adapter, 1, 1).character, 'd');

    adapter->set_text_cursor(25, 80);
    const uint64_t serial = adapter->picture().serial;
    adapter->write_text("yz");
    EXPECT_EQ(text_at(*adapter, 24, 79).character, 'y');
    EXPECT_GT(adapter->picture().serial, serial);
    // 'z' went nowhere: nothing at the top, nothing outside the screen.
    EXPECT_EQ(text_at(*adapter, 0, 0), (TextCell{0, 0}));
    // Row 40 lies below the 25 rows of this mode, so the whole text is lost rather than moved to a
    // row that exists.
    adapter->set_text_cursor(40, 1);
    adapter->write_text("lost");
    int filled = 0;
    const Picture picture = adapter->picture();
    for (int cell = 0; cell < picture.text_rows * platform::text_columns; ++cell) {
        filled += picture.text[cell].character != 0;
    }
    // The five are 'a', 'b', 'c', 'd' and 'y'.
    EXPECT_EQ(filled, 5);
}

TEST(AdapterText, CharactersTheFontLacksAreBlank) {
    auto adapter = adapter_in(AdapterKind::vga, 18);
    // The codes lie below, just above and far above the printable ASCII range; 0xE9 is also
    // negative where char is signed. Each one is recorded as a blank in the text colour and still
    // moves the cursor on, so '#' lands in the fourth cell.
    adapter->write_text("\x01\x7F\xE9#");
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(text_at(*adapter, 0, column), (TextCell{' ', 15})) << "column " << column;
        for (const std::string& line : cell_pixels(*adapter, 0, column, 15)) {
            EXPECT_EQ(line, "........");
        }
    }
    EXPECT_EQ(text_at(*adapter, 0, 3).character, '#');
}

// Clearing wipes the pixels and the text record together and raises the serial, but unlike
// selecting a mode it does not send the cursor home: after the nine characters of "Press END" the
// next one goes to column 9, counted from 0.
TEST(AdapterText, ClearBlanksPixelsAndText) {
    auto adapter = adapter_in(AdapterKind::ega, 16);
    adapter->write_text("Press END");
    adapter->move_to(0, 349);
    adapter->line_to(639, 0);
    const uint64_t serial = adapter->picture().serial;
    adapter->clear();
    EXPECT_EQ(count_pixels(*adapter, 0), 640 * 350);
    EXPECT_EQ(text_at(*adapter, 0, 0), (TextCell{0, 0}));
    EXPECT_GT(adapter->picture().serial, serial);
    // The cursor stays where the text left it.
    adapter->write_text("!");
    EXPECT_EQ(text_at(*adapter, 0, 9).character, '!');
}

}  // namespace
