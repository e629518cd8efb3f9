// The adapter's picture as terminal cells, and the bytes that bring a terminal from one picture
// to the next.
//
// The 640-pixel-wide picture of every mode fills the same 4:3 area, as large as the terminal
// holds, centred. The area is divided into dots, 2 x 4 a cell in braille or 1 x 2 in half
// blocks, and a dot is lit when any pixel under it is lit (drawn in an entry that shows another
// colour than the background's), so a one-pixel line never breaks or vanishes. A braille cell
// takes the colour most of its lit pixels have; a half-block cell gives each half its own.
// Text the program wrote in graphics mode is laid over the dots as real terminal text, from the
// cell where its first character falls, one terminal column a character, so that it stays
// legible in any size; the pixels of its glyphs are left out of the dots.
//
// Called by the terminal front-end at every picture it shows, and by the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/terminal/terminal_capabilities.h"
#include "platform/options.h"

namespace platform::terminal {

// The terminal's size and the picture's area on it, in cells.
struct Layout {
    int columns = 0, rows = 0;
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Layout&, const Layout&) = default;
};

// The largest 4:3 area that fits, centred. The cell's pixel size, where the terminal reports
// it (0 when not), decides the shape of a cell; otherwise a cell is taken as twice as tall as
// wide. Any size from 1 x 1 gives an area of at least one cell.
Layout fit_picture(int columns, int rows, int cell_width_pixels, int cell_height_pixels);

// One terminal cell: a character and its colours.
struct TerminalCell {
    uint32_t glyph = ' ';  // a Unicode code point
    ColourKey foreground = default_colour;
    ColourKey background = default_colour;
    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

class CellEncoder {
  public:
    CellEncoder(const TerminalCodes& codes, CellStyle style, ColourDepth depth);

    // Called when the terminal's size is first known and after every resize. The next picture
    // is written whole, onto a cleared screen.
    void set_size(int columns, int rows, int cell_width_pixels = 0, int cell_height_pixels = 0);
    // The next picture is written whole, onto a cleared screen (the screen's contents are lost,
    // as after a stop).
    void repaint_all() { repaint_ = true; }

    // Appends to out the bytes that take the terminal from what the last encode left on it to
    // this picture: cursor moves only across cells that stay, colour codes only where the
    // colour changes, spaces for cells that become blank. Nothing when nothing changed.
    void encode(const Picture& picture, std::string& out);

    // The cells of the whole terminal for this picture, row by row, without writing anything.
    void render(const Picture& picture, std::vector<TerminalCell>& cells);

    const Layout& layout() const { return layout_; }
    // What the terminal shows once the bytes of the last encode have reached it.
    const std::vector<TerminalCell>& shown() const { return shown_; }

  private:
    void prepare_dots(int picture_height);
    void set_pen(std::string& out, const TerminalCell& cell);
    void move_cursor(std::string& out, int row, int column);
    bool move_across(std::string& out, int row, int from, int to);
    // A cell of the group still to be written next to the cursor, or -1.
    long nearby_waiting_cell(int16_t group) const;
    void write_cell(std::string& out, const TerminalCell& cell);
    bool same_pen(const TerminalCell& cell) const;

    const TerminalCodes& codes_;
    CellStyle style_;
    ColourDepth depth_;
    Layout layout_;
    bool repaint_ = true;

    // Dot geometry for the current layout and picture height.
    int prepared_height_ = -1;
    int dots_across_ = 0, dots_down_ = 0;
    std::vector<int> x_begin_, x_end_, y_begin_, y_end_;
    std::vector<int> cell_of_dot_column_;
    std::vector<uint8_t> sub_column_of_dot_;
    std::vector<size_t> dot_of_pixel_column_;

    // Scratch for one row of cells: dot bits and colour counts of the lit pixels.
    std::vector<uint8_t> bits_;
    std::vector<uint16_t> counts_;

    // The pens of one picture's changed cells, and the cells in the order they are written.
    struct Pen {
        ColourKey foreground, background;
        bool blank;
        size_t cells;
    };
    std::vector<Pen> pens_;
    std::vector<std::pair<uint32_t, uint32_t>> group_of_cell_;  // cell index, group
    std::vector<size_t> group_start_;
    std::vector<uint32_t> order_;
    // For every cell, the group it waits to be written in, or no_group.
    static constexpr int16_t no_group = -1;
    std::vector<int16_t> waiting_group_;
    std::string best_move_, candidate_move_;

    std::vector<TerminalCell> next_;
    std::vector<TerminalCell> shown_;
    int cursor_row_ = -1, cursor_column_ = -1;
    ColourKey pen_foreground_ = default_colour, pen_background_ = default_colour;
};

}  // namespace platform::terminal
