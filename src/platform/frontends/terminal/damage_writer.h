// The bytes that take a terminal from the cells it shows to the next cells, and nothing more:
// only changed cells are written, grouped by the colours they need, reached by the shortest
// cursor move the terminal has.
//
// Called by the cell encoder at every picture it encodes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/cell_sampler.h"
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

  private:
    void write(const std::vector<TerminalCell>& next, const std::vector<uint8_t>* rows,
               std::string& out);
    void start_afresh(std::string& out, size_t cell_count);
    void group_changed_cells(const std::vector<uint8_t>* rows);
    void group_changed_cell(size_t index);
    void put_current_pen_first();
    void sort_by_group();
    void write_groups(std::string& out);
    void set_pen(std::string& out, const TerminalCell& cell);
    void move_cursor(std::string& out, int row, int column);
    bool move_across(std::string& out, int row, int from, int to);
    // A cell of the group still to be written next to the cursor, or -1.
    long nearby_waiting_cell(int16_t group) const;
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
    std::string best_move_, candidate_move_;

    std::vector<TerminalCell> shown_;
    int cursor_row_ = -1, cursor_column_ = -1;
    ColourKey pen_foreground_ = default_colour, pen_background_ = default_colour;
};

}  // namespace platform::terminal
