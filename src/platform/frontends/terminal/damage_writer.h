// The bytes that take a terminal from the cells it shows to the next cells, and nothing more:
// only changed cells are written, grouped by the colours they need (blanks by whichever pass
// goes by), in an order that follows the lines, each reached by the cheapest of the cursor
// moves the terminal has, weighed by their bytes. damage_bound.h says how close that comes.
//
// Called by the cell encoder at every picture it encodes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/cell_sampler.h"
#include "platform/frontends/terminal/cursor_move.h"
#include "platform/frontends/terminal/terminal_capabilities.h"

namespace platform::terminal {

class DamageWriter {
  public:
    // codes must outlive the writer.
    explicit DamageWriter(const TerminalCodes& codes);

    // Called when the terminal's size is first known and after every resize. The next cells
    // are written whole, onto a cleared screen.
    void set_size(int columns, int rows);
    // The next cells are written whole, onto a cleared screen.
    void repaint_all() { repaint_ = true; }

    // Appends to out the bytes that take the terminal from what the last write left on it to
    // next (columns x rows cells, row by row): cursor moves only across cells that stay,
    // colour codes only where the colour changes, spaces for cells that become blank. Nothing
    // when nothing changed.
    void write(const std::vector<TerminalCell>& next, std::string& out);
    // The same, comparing only the rows whose flag is set in rows (one a row): the caller
    // promises that every other row of next is what the last write left (after a resize or a
    // repaint, every row is compared whatever the flags).
    void write(const std::vector<TerminalCell>& next, const std::vector<uint8_t>& rows,
               std::string& out);

    // What the terminal shows once the bytes of the last write have reached it.
    const std::vector<TerminalCell>& shown() const { return shown_; }
    // Where the last write left the cursor; not known after the last column was written (the
    // cursor then waits at the margin, and terminals differ in where it goes next).
    CursorPlace cursor() const { return {cursor_row_, cursor_column_}; }
    // The colours the pen holds after the last write, as a cell written in it would show them.
    TerminalCell pen() const { return TerminalCell{pen_glyph, pen_foreground_, pen_background_}; }
    static constexpr uint32_t pen_glyph = 0x2588;

  private:
    void write(const std::vector<TerminalCell>& next, const std::vector<uint8_t>* rows,
               std::string& out);
    void start_afresh(std::string& out, size_t cell_count);
    void group_changed_cells(const std::vector<uint8_t>* rows);
    void group_changed_cell(size_t index);
    void put_current_pen_first();
    void leave_blanks_to_the_last_pass();
    void sort_by_group();
    void write_groups(std::string& out);
    void set_pen(std::string& out, const TerminalCell& cell);

    // The route: which changed cell the pass of a group writes next, or -1 when it is done.
    long next_cell(int16_t group, long next_in_order) const;
    // Whether the pass of group may write the cell now: its own, or a blank on its background.
    bool waiting(int16_t group, int row, int column) const;
    int run_start(int16_t group, int row, int column) const;
    std::pair<int, int> line_entry(int16_t group, int row, int column) const;

    // The cheapest way to a cell from the cursor (cursor_move.h), weighed by its bytes.
    CursorMove plan_move(int row, int column) const;
    size_t rewrite_bytes(int row, int from, int to, size_t limit) const;
    void move_cursor(std::string& out, int row, int column);
    void write_cell(std::string& out, const TerminalCell& cell);
    bool same_pen(const TerminalCell& cell) const;

    const TerminalCodes& codes_;
    int columns_ = 0, rows_ = 0;
    bool repaint_ = true;
    // The cells being written, during write only.
    const TerminalCell* next_ = nullptr;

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
    // Where the pass enters the line of the cell entry_for_ (both cell indices, -1 for none).
    mutable long entry_for_ = -1, entry_ = -1;

    std::vector<TerminalCell> shown_;
    int cursor_row_ = -1, cursor_column_ = -1;
    ColourKey pen_foreground_ = default_colour, pen_background_ = default_colour;
};

}  // namespace platform::terminal
