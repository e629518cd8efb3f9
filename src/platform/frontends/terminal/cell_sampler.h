// The adapter's picture as terminal cells: what each cell of the terminal should show.
//
// The 640-pixel-wide picture of every mode fills the same 4:3 area, as large as the terminal
// holds, centred. The area is divided into dots, 2 x 4 a cell in braille and in plain ASCII or
// 1 x 2 in half blocks, and a dot is lit when any pixel under it is lit (drawn in an entry that
// shows another colour than the background's), so a one-pixel line never breaks or vanishes.
// A braille cell shows its dots as they are; an ASCII cell shows the character whose stroke
// runs the way its dots do ('-', '_', '|', '/', '\', '+', ...). Both take the colour most of
// their lit pixels have; a half-block cell gives each half its own.
// Text the program wrote in graphics mode is laid over the dots as real terminal text, from the
// cell where its first character falls, one terminal column a character, so that it stays
// legible in any size; the pixels of its glyphs are left out of the dots.
//
// Called by the cell encoder at every picture it encodes.
#pragma once

#include <algorithm>
#include <cstdint>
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

// The bytes of a glyph in UTF-8 (every glyph is below U+10000).
constexpr int glyph_bytes(uint32_t glyph) {
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
}

class CellSampler {
  public:
    // max_colours: the terminal's own count, which the 16-colour depth maps onto.
    CellSampler(CellStyle style, ColourDepth depth, int max_colours);

    // Called when the terminal's size is first known and after every resize.
    void set_layout(const Layout& layout);

    // The cells of the whole terminal for this picture, row by row: blank outside the area,
    // and blank everywhere for a picture without pixels (text mode).
    void sample(const Picture& picture, std::vector<TerminalCell>& cells);

    // The cells of one terminal row to sample again: terminal columns first to last.
    struct Span {
        int first = 0, last = -1;
        bool empty() const { return first > last; }
        void take(int from, int to) {
            first = empty() ? from : std::min(first, from);
            last = empty() ? to : std::max(last, to);
        }
    };

    // Called by the cell encoder with what changed since the cells it holds were sampled: widens
    // the span of each terminal row (layout rows in all) to the cells those changes can reach:
    // those that read a changed pixel, and the whole of the row that the text of a changed text
    // row is laid on (text takes a column a character, wherever its pixels are); every row whole
    // for the whole picture or one without pixels. Cells outside the spans would be sampled as
    // they are.
    void mark_cells_reached(const Picture& picture, const PictureChanges& changes,
                            std::vector<Span>& spans);
    // The same as sample, but only for the cells in the spans: cells (the whole terminal's, as
    // an earlier sample left them) keeps every other cell as it is.
    void sample_cells(const Picture& picture, const std::vector<Span>& spans,
                      std::vector<TerminalCell>& cells);

  private:
    void prepare_dots(int picture_height);
    void read_palette(const Picture& picture);
    void find_text(const Picture& picture);
    // Cells first to last of the area's row, and the pixel columns they read.
    struct AreaCells {
        int first, last;
        int first_pixel, end_pixel;
    };
    void gather_dots(const Picture& picture, int cell_row, const AreaCells& cells);
    void mark_lit_pixels(const uint8_t* pixels, const bool* masked, int sub_row,
                         const AreaCells& cells);
    void make_cells(TerminalCell* row, const AreaCells& cells) const;
    void lay_text(const Picture& picture, const std::vector<Span>& spans,
                  std::vector<TerminalCell>& cells) const;
    int terminal_row_of_text_row(int text_row, int text_rows) const;

    CellStyle style_;
    ColourDepth depth_;
    int max_colours_;
    Layout layout_;

    // Dot geometry for the current layout and picture height.
    int prepared_height_ = -1;
    int dots_across_ = 0, dots_down_ = 0;
    std::vector<int> x_begin_, x_end_, y_begin_, y_end_;
    std::vector<int> cell_of_dot_column_;
    std::vector<uint8_t> sub_column_of_dot_;
    std::vector<size_t> dot_of_pixel_column_;
    // The first and last row of cells (in the area) that read each pixel row: more than one
    // where neighbouring dots share a pixel.
    std::vector<int> first_cell_row_of_pixel_row_, last_cell_row_of_pixel_row_;
    std::vector<int> first_cell_of_pixel_column_, last_cell_of_pixel_column_;
    std::vector<Span> every_cell_;

    // The picture's palette as the terminal shows it: lit or not, and the colour to draw with.
    bool lit_[palette_size] = {};
    ColourKey keys_[palette_size] = {};
    // Which text cells hold text, by text row; their glyphs become terminal text instead.
    int text_rows_ = 0;
    bool text_in_column_[max_text_rows][text_columns] = {};
    bool text_in_row_[max_text_rows] = {};

    // Scratch for one row of cells: dot bits and colour counts of the lit pixels. Counts are
    // zero but in the cells whose bits are not.
    std::vector<uint8_t> bits_;
    std::vector<uint16_t> counts_;
};

}  // namespace platform::terminal
