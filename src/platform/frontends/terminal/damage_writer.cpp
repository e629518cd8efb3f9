#include "platform/frontends/terminal/damage_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace platform::terminal {

namespace {

// Rows of cells are compared as bytes, which holds only for a cell without padding.
static_assert(std::has_unique_object_representations_v<TerminalCell>);

// The bytes of a glyph are appended at once: most of a picture's bytes are braille
// characters, three bytes each.
void append_utf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
        return;
    }
    char bytes[3];
    if (code_point < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | code_point >> 6);
        bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        out.append(bytes, 2);
    } else {
        bytes[0] = static_cast<char>(0xE0 | code_point >> 12);
        bytes[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        out.append(bytes, 3);
    }
}

}  // namespace

DamageWriter::DamageWriter(const TerminalCodes& codes) : codes_(codes) {}

void DamageWriter::set_size(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    repaint_ = true;
}

void DamageWriter::write(const std::vector<TerminalCell>& next, std::string& out) {
    write(next, nullptr, out);
}

void DamageWriter::write(const std::vector<TerminalCell>& next, const std::vector<uint8_t>& rows,
                         std::string& out) {
    write(next, &rows, out);
}

void DamageWriter::write(const std::vector<TerminalCell>& next, const std::vector<uint8_t>* rows,
                         std::string& out) {
    next_ = next.data();
    if (repaint_ || shown_.size() != next.size()) {
        start_afresh(out, next.size());
        rows = nullptr;
    }
    group_changed_cells(rows);
    if (group_of_cell_.empty()) {
        return;
    }
    put_current_pen_first();
    leave_blanks_to_the_last_pass();
    sort_by_group();
    write_groups(out);
}

void DamageWriter::start_afresh(std::string& out, size_t cell_count) {
    repaint_ = false;
    out += codes_.plain();
    pen_foreground_ = pen_background_ = default_colour;
    if (!codes_.clear().empty()) {
        out += codes_.clear();
        shown_.assign(cell_count, TerminalCell{});
        cursor_row_ = cursor_column_ = 0;
    } else {
        // Nothing clears this terminal: every cell is written, blanks included.
        shown_.assign(cell_count, TerminalCell{0, default_colour, default_colour});
        cursor_row_ = cursor_column_ = -1;
    }
}

// The changed cells, grouped by the pen they need. A colour code is as long as several cursor
// moves, and wireframe lines of many colours cross every row, so one pass a pen costs far less
// than changing the pen wherever the colour does. Blanks show only their background, so they
// go with the first pen of theirs.
void DamageWriter::group_changed_cells(const std::vector<uint8_t>* rows) {
    pens_.clear();
    group_of_cell_.clear();
    const size_t columns = static_cast<size_t>(columns_);
    for (size_t row = 0; row < static_cast<size_t>(rows_); ++row) {
        if (rows != nullptr && (*rows)[row] == 0) {
            continue;
        }
        // Most rows a picture's changes reach hold few changed cells, often none.
        if (std::memcmp(next_ + row * columns, shown_.data() + row * columns,
                        columns * sizeof(TerminalCell)) == 0) {
            continue;
        }
        for (size_t i = row * columns; i < (row + 1) * columns; ++i) {
            if (!(next_[i] == shown_[i])) {
                group_changed_cell(i);
            }
        }
    }
}

void DamageWriter::group_changed_cell(size_t i) {
    const TerminalCell& cell = next_[i];
    const bool blank = cell.glyph == ' ';
    size_t group = pens_.size();
    for (size_t g = 0; g < pens_.size(); ++g) {
        if (pens_[g].background == cell.background &&
            (blank || pens_[g].blank || pens_[g].foreground == cell.foreground)) {
            group = g;
            break;
        }
    }
    if (group == pens_.size()) {
        pens_.push_back(Pen{cell.foreground, cell.background, blank, 0});
    } else if (pens_[group].blank && !blank) {
        // A group of blanks so far takes the first coloured pen on its background.
        pens_[group].foreground = cell.foreground;
        pens_[group].blank = false;
    }
    ++pens_[group].cells;
    group_of_cell_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(group)});
}

// The pen already set goes first; it needs no code.
void DamageWriter::put_current_pen_first() {
    for (size_t g = 1; g < pens_.size(); ++g) {
        const Pen& pen = pens_[g];
        if (pen.background == pen_background_ && (pen.blank || pen.foreground == pen_foreground_)) {
            std::swap(pens_[0], pens_[g]);
            for (auto& [cell, group] : group_of_cell_) {
                group = group == 0 ? static_cast<uint32_t>(g) : group == g ? 0 : group;
            }
            return;
        }
    }
}

// A blank shows only its background, so any pass on that background can write it on its way
// past. Each waits for the last such pass, so that every earlier one can take the blanks beside
// its own cells (where a line moved away from) instead of coming back for them.
void DamageWriter::leave_blanks_to_the_last_pass() {
    for (auto& [cell, group] : group_of_cell_) {
        const TerminalCell& blank = next_[cell];
        if (blank.glyph != ' ') {
            continue;
        }
        for (size_t g = pens_.size(); g-- > 0;) {
            if (pens_[g].background == blank.background) {
                group = static_cast<uint32_t>(g);
                break;
            }
        }
    }
}

// A counting sort by group keeps each group in screen order. Afterwards group g's cells are
// order_ from group_start_[g - 1] (0 for the first) to group_start_[g].
void DamageWriter::sort_by_group() {
    group_start_.assign(pens_.size() + 1, 0);
    for (const auto& entry : group_of_cell_) {
        ++group_start_[entry.second + 1];
    }
    for (size_t g = 1; g < group_start_.size(); ++g) {
        group_start_[g] += group_start_[g - 1];
    }
    order_.resize(group_of_cell_.size());
    for (const auto& entry : group_of_cell_) {
        order_[group_start_[entry.second]++] = entry.first;
    }
}

// Each pen's cells are written along its lines: from one row's run of a line to the next row's
// costs a byte or three, where going back to the next line's cell in the row costs a long move
// back and forth. The next run is the cheapest to reach of those near the cursor, unless the next
// of the pen's cells in screen order is as cheap: that keeps the pass from leaving cells behind.
void DamageWriter::write_groups(std::string& out) {
    const size_t cell_count = shown_.size();
    if (waiting_group_.size() != cell_count) {
        waiting_group_.assign(cell_count, no_group);
    }
    for (size_t group = 0; group < pens_.size(); ++group) {
        for (size_t at = group == 0 ? 0 : group_start_[group - 1]; at < group_start_[group]; ++at) {
            waiting_group_[order_[at]] = static_cast<int16_t>(group);
        }
    }
    for (size_t group = 0; group < pens_.size(); ++group) {
        entry_for_ = -1;
        const size_t end = group_start_[group];
        size_t scan = group == 0 ? 0 : group_start_[group - 1];
        for (;;) {
            while (scan < end && waiting_group_[order_[scan]] == no_group) {
                ++scan;
            }
            const long index = next_cell(static_cast<int16_t>(group),
                                         scan < end ? static_cast<long>(order_[scan]) : -1);
            if (index < 0) {
                break;
            }
            const size_t cell = static_cast<size_t>(index);
            move_cursor(out, static_cast<int>(cell / static_cast<size_t>(columns_)),
                        static_cast<int>(cell % static_cast<size_t>(columns_)));
            write_cell(out, next_[cell]);
            shown_[cell] = next_[cell];
            waiting_group_[cell] = no_group;
        }
    }
}

bool DamageWriter::waiting(int16_t group, int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
        return false;
    }
    const size_t cell =
        static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
    return waiting_group_[cell] == group ||
           (waiting_group_[cell] != no_group && next_[cell].glyph == ' ' &&
            next_[cell].background == pens_[static_cast<size_t>(group)].background);
}

int DamageWriter::run_start(int16_t group, int row, int column) const {
    while (waiting(group, row, column - 1)) {
        --column;
    }
    return column;
}

long DamageWriter::next_cell(int16_t group, long next_in_order) const {
    const long columns = columns_;
    const bool cursor_known = cursor_row_ >= 0 && cursor_column_ >= 0;
    long best = -1;
    size_t best_bytes = TerminalCodes::no_move;
    if (cursor_known) {
        if (waiting(group, cursor_row_, cursor_column_)) {
            return cursor_row_ * columns + cursor_column_;
        }
        // The runs that start near the cursor: the rows below and above first, where the lines
        // go on; on a tie the one nearest the cell under the last one written. A run that
        // cannot beat the best so far even with the cheapest step across is not weighed. Three
        // columns either way hold the next row's run of a line; a run further off, taken, leaves
        // more lines half written, to be come back for (a fourth column cost the busiest scenes
        // 0.1-0.4 % more bytes).
        constexpr int reach = 3;
        const int first = std::max(cursor_column_ - reach, 0);
        const int last = std::min(cursor_column_ + reach, columns_ - 1);
        int best_distance = 0;
        for (int rows : {1, -1, 0}) {
            const int row = cursor_row_ + rows;
            if (row < 0 || row >= rows_) {
                continue;
            }
            const size_t vertical =
                rows >= 0 ? codes_.move_down_bytes(rows) : codes_.move_up_bytes(-rows);
            const int16_t* waiting_in_row = waiting_group_.data() + row * columns;
            for (int column = first; column <= last; ++column) {
                if (waiting_in_row[column] == no_group ||
                    vertical + (column == cursor_column_ ? 0 : 1) > best_bytes ||
                    !waiting(group, row, column) || waiting(group, row, column - 1)) {
                    continue;
                }
                const size_t bytes = plan_move(row, column).bytes;
                const int distance = std::abs(column - (cursor_column_ - 1));
                if (bytes < best_bytes || (bytes == best_bytes && best >= 0 &&
                                           best / columns == row && distance < best_distance)) {
                    best_bytes = bytes;
                    best = row * columns + column;
                    best_distance = distance;
                }
            }
        }
    }
    // A near run that costs a line feed and a step or two is as cheap as moves come; past that,
    // the next of the pass's cells in screen order is weighed too.
    constexpr size_t near_enough_bytes = 2;
    if (next_in_order >= 0 && best_bytes > near_enough_bytes) {
        // The entry found for the same cell stands while it still waits: the walk down its
        // line is not made again at every cell written meanwhile.
        if (entry_for_ != next_in_order ||
            waiting_group_[static_cast<size_t>(entry_)] == no_group) {
            const auto [row, column] = line_entry(group, static_cast<int>(next_in_order / columns),
                                                  static_cast<int>(next_in_order % columns));
            entry_for_ = next_in_order;
            entry_ = row * columns + column;
        }
        const size_t bytes =
            plan_move(static_cast<int>(entry_ / columns), static_cast<int>(entry_ % columns)).bytes;
        if (bytes <= best_bytes) {
            best = entry_;
        }
    }
    return best;
}

// A line that runs down to the left costs a long move back at every row when written from the
// top, and only a row up when written from the bottom: such a line is entered at its lowest run.
std::pair<int, int> DamageWriter::line_entry(int16_t group, int row, int column) const {
    int start = run_start(group, row, column);
    for (int rows = 0; rows < rows_; ++rows) {
        // The run below whose right end touches this run's left end, one column either way.
        int below = -1;
        for (int end = start + 1; end >= start - 1; --end) {
            if (waiting(group, row + 1, end - 1) && !waiting(group, row + 1, end)) {
                below = run_start(group, row + 1, end - 1);
                break;
            }
        }
        if (below < 0 || below >= start) {
            break;
        }
        ++row;
        start = below;
    }
    return {row, start};
}

bool DamageWriter::same_pen(const TerminalCell& cell) const {
    if (cell.background != pen_background_) {
        return false;
    }
    // A blank shows only its background.
    return cell.glyph == ' ' || cell.foreground == pen_foreground_;
}

void DamageWriter::set_pen(std::string& out, const TerminalCell& cell) {
    const bool blank = cell.glyph == ' ';
    const ColourKey foreground = blank ? pen_foreground_ : cell.foreground;
    if ((foreground == default_colour && pen_foreground_ != default_colour) ||
        (cell.background == default_colour && pen_background_ != default_colour)) {
        out += codes_.plain();
        pen_foreground_ = pen_background_ = default_colour;
    }
    if (!blank && cell.foreground != pen_foreground_) {
        codes_.foreground(out, cell.foreground);
        pen_foreground_ = cell.foreground;
    }
    if (cell.background != pen_background_) {
        codes_.background(out, cell.background);
        pen_background_ = cell.background;
    }
}

void DamageWriter::write_cell(std::string& out, const TerminalCell& cell) {
    set_pen(out, cell);
    append_utf8(out, cell.glyph);
    ++cursor_column_;
    if (cursor_column_ >= columns_) {
        // The cursor waits at the margin now; where it goes next depends on the terminal.
        cursor_row_ = cursor_column_ = -1;
    }
}

size_t DamageWriter::rewrite_bytes(int row, int from, int to, size_t limit) const {
    // Cells that stay as they are, in the pen already set, may be cheaper written again than
    // stepped over.
    const size_t row_start = static_cast<size_t>(row) * static_cast<size_t>(columns_);
    size_t bytes = 0;
    for (int column = from; column < to; ++column) {
        const size_t cell = row_start + static_cast<size_t>(column);
        if (!same_pen(next_[cell]) || !(next_[cell] == shown_[cell])) {
            return TerminalCodes::no_move;
        }
        bytes += static_cast<size_t>(glyph_bytes(next_[cell].glyph));
        if (bytes > limit) {
            return TerminalCodes::no_move;
        }
    }
    return bytes;
}

CursorMove DamageWriter::plan_move(int row, int column) const {
    return cheapest_cursor_move(codes_, cursor(), CursorPlace{row, column},
                                [this](int, int to_row, int from, int to, size_t limit) {
                                    return rewrite_bytes(to_row, from, to, limit);
                                });
}

void DamageWriter::move_cursor(std::string& out, int row, int column) {
    const CursorMove move = plan_move(row, column);
    int from = cursor_column_;
    switch (move.from) {
        case CursorMove::stay:
            return;
        case CursorMove::address:
            codes_.move_to(out, row, column);
            break;
        case CursorMove::from_row_start:
            codes_.carriage_return(out);
            from = 0;
            [[fallthrough]];
        case CursorMove::from_here:
            if (row >= cursor_row_) {
                codes_.move_down(out, row - cursor_row_);
            } else {
                codes_.move_up(out, cursor_row_ - row);
            }
            switch (move.across) {
                case CursorMove::none:
                    break;
                case CursorMove::step:
                    column < from ? codes_.move_left(out, from - column)
                                  : codes_.move_right(out, column - from);
                    break;
                case CursorMove::rewrite:
                    for (int at = from; at < column; ++at) {
                        append_utf8(out, next_[static_cast<size_t>(row) * columns_ + at].glyph);
                    }
                    break;
                case CursorMove::column_address:
                    codes_.move_to_column(out, column);
                    break;
            }
            break;
    }
    cursor_row_ = row;
    cursor_column_ = column;
}

}  // namespace platform::terminal
