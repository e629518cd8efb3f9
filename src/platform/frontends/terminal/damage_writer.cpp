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
    move_bytes_.set_size(codes_, columns, rows);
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
    move_bytes_.measure_steps(codes_);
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
// That route is then bettered where moving a few runs elsewhere in it saves bytes.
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
        plan_route(static_cast<int16_t>(group));
        better_route();
        for (const Run& run : route_) {
            move_cursor(out, run.row, run.first);
            const size_t row_start = static_cast<size_t>(run.row) * static_cast<size_t>(columns_);
            for (int column = run.first; column <= run.last; ++column) {
                const size_t cell = row_start + static_cast<size_t>(column);
                write_cell(out, next_[cell]);
                shown_[cell] = next_[cell];
                waiting_group_[cell] = no_group;
            }
        }
    }
}

// The route the pass would take going by the cheapest next run, found by going it without
// writing: the cursor, the pen, the cells shown and those waiting are put back afterwards.
void DamageWriter::plan_route(int16_t group) {
    route_.clear();
    link_.clear();
    planned_.clear();
    entry_for_ = -1;
    const int cursor_row = cursor_row_, cursor_column = cursor_column_;
    const ColourKey foreground = pen_foreground_, background = pen_background_;
    const size_t group_index = static_cast<size_t>(group);
    const size_t end = group_start_[group_index];
    size_t scan = group_index == 0 ? 0 : group_start_[group_index - 1];
    std::string unused;
    for (;;) {
        while (scan < end && waiting_group_[order_[scan]] == no_group) {
            ++scan;
        }
        size_t move_bytes = 0;
        const long index =
            next_cell(group, scan < end ? static_cast<long>(order_[scan]) : -1, move_bytes);
        if (index < 0) {
            break;
        }
        const size_t cell = static_cast<size_t>(index);
        const int row = static_cast<int>(cell / static_cast<size_t>(columns_));
        const int column = static_cast<int>(cell % static_cast<size_t>(columns_));
        if (!route_.empty() && cursor_row_ == row && cursor_column_ == column) {
            route_.back().last = column;
        } else {
            route_.push_back(Run{row, column, column});
            link_.push_back(move_bytes);
            cursor_row_ = row;
        }
        unused.clear();
        set_pen(unused, next_[cell]);
        planned_.push_back(
            PlannedCell{static_cast<uint32_t>(cell), waiting_group_[cell], shown_[cell]});
        shown_[cell] = next_[cell];
        waiting_group_[cell] = no_group;
        cursor_column_ = column + 1;
        if (cursor_column_ >= columns_) {
            cursor_row_ = cursor_column_ = -1;
        }
    }
    for (const PlannedCell& planned : planned_) {
        waiting_group_[planned.cell] = planned.group;
        shown_[planned.cell] = planned.shown;
    }
    cursor_row_ = cursor_row;
    cursor_column_ = cursor_column;
    pen_foreground_ = foreground;
    pen_background_ = background;
}

// Or-opt: one, two or three runs that follow each other taken out of the route and put where a
// move into them or out of them costs less than the move there now, wherever that saves bytes.
// The moves are weighed as the pass would find them, with its pen and the cells shown before
// it; one sweep over the shortcuts finds nearly all that more sweeps would.
void DamageWriter::better_route() {
    const size_t count = route_.size();
    if (count < 3) {
        return;
    }
    const ColourKey foreground = pen_foreground_, background = pen_background_;
    std::string unused;
    set_pen(unused, next_[static_cast<size_t>(route_[0].row) * static_cast<size_t>(columns_) +
                          static_cast<size_t>(route_[0].first)]);
    const CursorPlace start = cursor();
    auto cost = [&](int from, int to) {
        const Run& run = route_[static_cast<size_t>(to)];
        return move_between(from < 0 ? start : after(route_[static_cast<size_t>(from)]),
                            CursorPlace{run.row, run.first})
            .bytes;
    };
    // The route as run ids in order, and each run's place in it.
    sequence_.resize(count);
    position_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        sequence_[i] = static_cast<int>(i);
        position_[i] = static_cast<int>(i);
    }
    find_shortcuts();
    const long last = static_cast<long>(count) - 1;
    auto at = [&](long i) { return i < 0 || i > last ? -1 : sequence_[static_cast<size_t>(i)]; };
    auto link = [&](int id) -> size_t& { return link_[static_cast<size_t>(id)]; };
    // Moves the runs from i to i + length - 1 to after position j, if the moves into them there
    // and out of them cost less than taking them out saves (gain).
    auto try_moving = [&](long i, long length, long j, size_t into_head, size_t gain) {
        if (j >= i - 1 && j <= i + length - 1) {
            return;
        }
        const int head = at(i), tail = at(i + length - 1), follower = at(j + 1);
        size_t into_follower = 0;
        if (follower >= 0) {
            into_follower = cost(tail, follower);
            if (into_head + into_follower >= gain + link(follower)) {
                return;
            }
        } else if (into_head >= gain) {
            return;
        }
        const int after_tail = at(i + length);
        if (after_tail >= 0) {
            link(after_tail) = cost(at(i - 1), after_tail);
        }
        link(head) = into_head;
        if (follower >= 0) {
            link(follower) = into_follower;
        }
        const auto first = sequence_.begin() + i, end = first + length;
        long low = i, high = i + length - 1;
        if (j > i) {
            std::rotate(first, end, sequence_.begin() + j + 1);
            high = j;
        } else {
            std::rotate(sequence_.begin() + j + 1, first, end);
            low = j + 1;
        }
        for (long k = low; k <= high; ++k) {
            position_[static_cast<size_t>(sequence_[static_cast<size_t>(k)])] = static_cast<int>(k);
        }
    };
    constexpr long longest = 3;
    for (const Shortcut& shortcut : shortcuts_) {
        // A shortcut no cheaper than the move into its run now cannot better the route.
        if (shortcut.bytes >= link(shortcut.to)) {
            continue;
        }
        // Either the runs from the shortcut's end go after its start, or those up to its start
        // go before its end.
        for (const bool after_start : {true, false}) {
            for (long length = 1; length <= longest; ++length) {
                const long i = after_start
                                   ? position_[static_cast<size_t>(shortcut.to)]
                                   : position_[static_cast<size_t>(shortcut.from)] - length + 1;
                if (i < 0 || i + length - 1 > last) {
                    continue;
                }
                const int head = at(i), after_tail = at(i + length);
                // The bytes taking the runs out saves.
                size_t gain = link(head);
                if (after_tail >= 0) {
                    const size_t bridge = cost(at(i - 1), after_tail);
                    if (bridge >= gain + link(after_tail)) {
                        continue;
                    }
                    gain = gain + link(after_tail) - bridge;
                }
                if (after_start) {
                    try_moving(i, length, position_[static_cast<size_t>(shortcut.from)],
                               shortcut.bytes, gain);
                } else {
                    const long j = position_[static_cast<size_t>(shortcut.to)] - 1;
                    if (j < i - 1 || j > i + length - 1) {
                        try_moving(i, length, j, cost(at(j), head), gain);
                    }
                }
            }
        }
    }
    planned_route_.clear();
    for (int id : sequence_) {
        planned_route_.push_back(route_[static_cast<size_t>(id)]);
    }
    route_.swap(planned_route_);
    pen_foreground_ = foreground;
    pen_background_ = background;
}

// The moves worth trying: from the end of a run to the start of another a few rows and columns
// away, for two bytes or more below the move into that one now (one byte is seldom worth the
// weighing). Each run's move costs a byte at least, and no less than the rows it goes up or
// down and a byte more to another column.
void DamageWriter::find_shortcuts() {
    const size_t count = route_.size();
    // The runs by row.
    by_row_.resize(count);
    row_start_.assign(static_cast<size_t>(rows_) + 1, 0);
    for (const Run& run : route_) {
        ++row_start_[static_cast<size_t>(run.row) + 1];
    }
    for (size_t row = 1; row < row_start_.size(); ++row) {
        row_start_[row] += row_start_[row - 1];
    }
    for (size_t id = 0; id < count; ++id) {
        by_row_[row_start_[static_cast<size_t>(route_[id].row)]++] = static_cast<int>(id);
    }
    for (size_t row = row_start_.size() - 1; row > 0; --row) {
        row_start_[row] = row_start_[row - 1];
    }
    row_start_[0] = 0;
    constexpr int row_reach = 2, column_reach = 8;
    constexpr size_t least_saving_bytes = 2;
    shortcuts_.clear();
    for (size_t to = 0; to < count; ++to) {
        const Run& run = route_[to];
        if (link_[to] < 1 + least_saving_bytes) {
            continue;
        }
        const size_t most_bytes = link_[to] - least_saving_bytes;
        const int first_row = std::max(run.row - row_reach, 0);
        const int last_row = std::min(run.row + row_reach, rows_ - 1);
        for (size_t k = row_start_[static_cast<size_t>(first_row)];
             k < row_start_[static_cast<size_t>(last_row) + 1]; ++k) {
            const int from = by_row_[k];
            const Run& before = route_[static_cast<size_t>(from)];
            const int rows = run.row - before.row;
            const size_t least_bytes =
                (rows >= 0 ? move_bytes_.move_down_bytes(rows) : move_bytes_.move_up_bytes(-rows)) +
                (before.last + 1 == run.first ? 0 : 1);
            if (static_cast<size_t>(from) == to || least_bytes > most_bytes ||
                std::abs(before.last + 1 - run.first) > column_reach) {
                continue;
            }
            const size_t bytes = move_between(after(before), CursorPlace{run.row, run.first}).bytes;
            if (bytes <= most_bytes) {
                shortcuts_.push_back(Shortcut{from, static_cast<int>(to), bytes});
            }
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

long DamageWriter::next_cell(int16_t group, long next_in_order, size_t& move_bytes) const {
    const long columns = columns_;
    const bool cursor_known = cursor_row_ >= 0 && cursor_column_ >= 0;
    long best = -1;
    size_t best_bytes = TerminalCodes::no_move;
    if (cursor_known) {
        if (waiting(group, cursor_row_, cursor_column_)) {
            move_bytes = 0;
            return cursor_row_ * columns + cursor_column_;
        }
        // The runs that start near the cursor: the rows below and above first, where the lines
        // go on; on a tie the one nearest the cell under the last one written. A run that
        // cannot beat the best so far even with the cheapest step across is not weighed.
        constexpr int reach = 4;
        const int first = std::max(cursor_column_ - reach, 0);
        const int last = std::min(cursor_column_ + reach, columns_ - 1);
        int best_distance = 0;
        for (int rows : {1, -1, 0}) {
            const int row = cursor_row_ + rows;
            if (row < 0 || row >= rows_) {
                continue;
            }
            const size_t vertical =
                rows >= 0 ? move_bytes_.move_down_bytes(rows) : move_bytes_.move_up_bytes(-rows);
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
            best_bytes = bytes;
        }
    }
    move_bytes = best_bytes;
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
    return move_between(cursor(), CursorPlace{row, column});
}

CursorMove DamageWriter::move_between(CursorPlace from, CursorPlace to) const {
    return cheapest_cursor_move(
        move_bytes_, from, to,
        [this](int, int to_row, int from_column, int to_column, size_t limit) {
            return rewrite_bytes(to_row, from_column, to_column, limit);
        });
}

CursorPlace DamageWriter::after(const Run& run) const {
    // Past the last column the cursor waits at the margin, where terminals differ.
    return run.last + 1 < columns_ ? CursorPlace{run.row, run.last + 1} : CursorPlace{};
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
