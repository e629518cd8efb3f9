#include "platform/frontends/terminal/damage_writer.h"

namespace platform::terminal {

namespace {

void append_utf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

int utf8_length(uint32_t code_point) {
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : 3;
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

// Each pen's cells are written along its lines where it can: from a cell to one just below it
// costs a byte or three, where going back to the next line's cell in the row costs a long move
// back and forth. Where no cell of the pen is near, the next one in screen order follows.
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
        const size_t end = group_start_[group];
        size_t scan = group == 0 ? 0 : group_start_[group - 1];
        for (;;) {
            long index = nearby_waiting_cell(static_cast<int16_t>(group));
            if (index < 0) {
                while (scan < end && waiting_group_[order_[scan]] == no_group) {
                    ++scan;
                }
                if (scan == end) {
                    break;
                }
                index = static_cast<long>(order_[scan]);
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

bool DamageWriter::move_across(std::string& out, int row, int from, int to) {
    if (to == from) {
        return true;
    }
    if (to < from) {
        return codes_.move_left(out, from - to);
    }
    const size_t before = out.size();
    const bool stepped = codes_.move_right(out, to - from);
    // Cells that stay as they are, in the pen already set, may be cheaper written again than
    // stepped over.
    const size_t row_start = static_cast<size_t>(row) * static_cast<size_t>(columns_);
    size_t rewrite_bytes = 0;
    for (int column = from; column < to; ++column) {
        const TerminalCell& cell = next_[row_start + static_cast<size_t>(column)];
        if (!same_pen(cell) || !(cell == shown_[row_start + static_cast<size_t>(column)])) {
            return stepped;
        }
        rewrite_bytes += static_cast<size_t>(utf8_length(cell.glyph));
        if (stepped && rewrite_bytes > out.size() - before) {
            return true;
        }
    }
    out.resize(before);
    for (int column = from; column < to; ++column) {
        append_utf8(out, next_[row_start + static_cast<size_t>(column)].glyph);
    }
    return true;
}

void DamageWriter::move_cursor(std::string& out, int row, int column) {
    if (cursor_row_ == row && cursor_column_ == column) {
        return;
    }
    // The shortest of: the cursor address; a move up or down and then across; a carriage
    // return, down or up, and across.
    best_move_.clear();
    codes_.move_to(best_move_, row, column);
    if (cursor_row_ >= 0 && cursor_column_ >= 0) {
        const int rows = row - cursor_row_;
        for (int start : {cursor_column_, 0}) {
            candidate_move_.clear();
            bool possible = start == cursor_column_ || codes_.carriage_return(candidate_move_);
            possible = possible && (rows >= 0 ? codes_.move_down(candidate_move_, rows)
                                              : codes_.move_up(candidate_move_, -rows));
            possible = possible && move_across(candidate_move_, row, start, column);
            if (possible && candidate_move_.size() < best_move_.size()) {
                std::swap(best_move_, candidate_move_);
            }
        }
    }
    out += best_move_;
    cursor_row_ = row;
    cursor_column_ = column;
}

long DamageWriter::nearby_waiting_cell(int16_t group) const {
    if (cursor_row_ < 0 || cursor_column_ < 0) {
        return -1;
    }
    const int columns = columns_;
    auto waiting = [&](int row, int column) {
        return row >= 0 && row < rows_ && column >= 0 && column < columns &&
               waiting_group_[static_cast<size_t>(row) * columns + column] == group;
    };
    if (waiting(cursor_row_, cursor_column_)) {
        return static_cast<long>(cursor_row_) * columns + cursor_column_;
    }
    // The row below, nearest first (a line feed keeps the column; going left is a byte a
    // cell), then the row above. A cell found is taken from the start of its run, so that
    // the run is written left to right in one go.
    constexpr int reach = 8;
    for (int rows : {1, -1}) {
        const int row = cursor_row_ + rows;
        for (int distance = 0; distance <= reach; ++distance) {
            for (int column : {cursor_column_ - distance, cursor_column_ + distance}) {
                if (waiting(row, column)) {
                    while (waiting(row, column - 1)) {
                        --column;
                    }
                    return static_cast<long>(row) * columns + column;
                }
                if (distance == 0) {
                    break;
                }
            }
        }
    }
    return -1;
}

}  // namespace platform::terminal
