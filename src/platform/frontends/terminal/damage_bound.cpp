#include "platform/frontends/terminal/damage_bound.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform::terminal {

namespace {

// The bytes of the code that sets one layer to a colour; the terminal's own colours come back
// with the code for plain text.
size_t colour_code_bytes(const TerminalCodes& codes, ColourKey colour, bool foreground) {
    if (colour == default_colour) {
        return codes.plain().size();
    }
    std::string code;
    foreground ? codes.foreground(code, colour) : codes.background(code, colour);
    return code.size();
}

// The colours one layer needs: each costs its code, but the one the pen may hold already.
class LayerColours {
  public:
    void need(ColourKey colour, size_t code_bytes) {
        if (std::find(colours_.begin(), colours_.end(), colour) != colours_.end()) {
            return;
        }
        colours_.push_back(colour);
        total_bytes_ += code_bytes;
        dearest_bytes_ = std::max(dearest_bytes_, code_bytes);
    }
    bool needs(ColourKey colour) const {
        return std::find(colours_.begin(), colours_.end(), colour) != colours_.end();
    }
    size_t bytes() const { return total_bytes_ - dearest_bytes_; }

  private:
    std::vector<ColourKey> colours_;
    size_t total_bytes_ = 0, dearest_bytes_ = 0;
};

// The ways into the stretches of changed cells of one picture: from just right of any changed
// cell (the places), or from where the cursor stood.
class RunApproaches {
  public:
    RunApproaches(const std::vector<TerminalCell>& shown, const std::vector<TerminalCell>& next,
                  int columns, const TerminalCodes& codes)
        : shown_(shown),
          next_(next),
          columns_(columns),
          rows_(static_cast<int>(next.size()) / columns),
          codes_(codes) {
        // For each row and column, the nearest place at or left of it and at or right of it.
        left_place_.assign(next.size(), -1);
        right_place_.assign(next.size(), -1);
        for (int row = 0; row < rows_; ++row) {
            int16_t* left = &left_place_[cell(row, 0)];
            int16_t* right = &right_place_[cell(row, 0)];
            for (int column = 0; column < columns_; ++column) {
                if (changed(row, column)) {
                    const int place = std::min(column + 1, columns_ - 1);
                    left[place] = static_cast<int16_t>(place);
                    right[place] = static_cast<int16_t>(place);
                }
            }
            for (int column = 1; column < columns_; ++column) {
                left[column] = std::max(left[column], left[column - 1]);
            }
            for (int column = columns_ - 1; column-- > 0;) {
                if (right[column] < 0) {
                    right[column] = right[column + 1];
                }
            }
        }
        // A detour to a row beyond those a move passes costs one move the other way more than
        // the move itself; from a row to itself, a move up and one down.
        const size_t up = codes.move_up_bytes(1), down = codes.move_down_bytes(1);
        detour_bytes_ = std::min(up, down);
        detour_both_ways_bytes_ = up + down;
    }

    bool changed(int row, int column) const {
        return !(shown_[cell(row, column)] == next_[cell(row, column)]);
    }

    size_t move_bytes(CursorPlace from, CursorPlace to) const {
        return cheapest_cursor_move(
                   codes_, from, to,
                   [this](int from_row, int to_row, int from_column, int to_column, size_t limit) {
                       return rewrite_bytes(from_row, to_row, from_column, to_column, limit);
                   })
            .bytes;
    }

    // The cheapest move from place to any of the columns first to last of row.
    size_t move_bytes(CursorPlace from, int row, int first, int last) const {
        const int nearest = std::clamp(from.column, first, last);
        size_t bytes = move_bytes(from, {row, nearest});
        // The shapes that set the column (the carriage return, the addresses) cost least at
        // the leftmost; the others least at the nearest.
        if (nearest != first) {
            bytes = std::min(bytes, move_bytes(from, {row, first}));
        }
        return bytes;
    }

    // The cheapest move into the columns first to last of row from any place but those from
    // own_first to own_last of that row, the cells' own.
    size_t cheapest_into(int row, int first, int last, int own_first, int own_last) const {
        // An address serves from anywhere, and no move from a row costs less than the step
        // up or down from it, which grows with the rows.
        size_t best = codes_.move_to_bytes(row, first);
        bool above = true, below = true;
        for (int rows = 0; rows < rows_ && (above || below); ++rows) {
            for (int direction : {-1, 1}) {
                bool& going = direction < 0 ? above : below;
                const int from_row = row + direction * rows;
                if (!going || (rows == 0 && direction > 0)) {
                    continue;
                }
                const size_t vertical =
                    direction < 0 ? codes_.move_down_bytes(rows) : codes_.move_up_bytes(rows);
                if (from_row < 0 || from_row >= rows_ || vertical >= best) {
                    going = false;
                    continue;
                }
                const int16_t* left = &left_place_[cell(from_row, 0)];
                const int16_t* right = &right_place_[cell(from_row, 0)];
                const int candidates[2] = {
                    rows == 0 ? (own_first > 0 ? left[own_first - 1] : -1) : left[last],
                    rows == 0 ? (own_last + 1 < columns_ ? right[own_last + 1] : -1)
                              : right[first]};
                for (int column : candidates) {
                    if (column >= 0) {
                        best = std::min(best, move_bytes({from_row, column}, row, first, last));
                    }
                }
            }
        }
        return best;
    }

  private:
    size_t cell(int row, int column) const {
        return static_cast<size_t>(row) * static_cast<size_t>(columns_) +
               static_cast<size_t>(column);
    }

    // Cells that stay, written again on the way between two rows: each column's cheapest of
    // the rows passed, or a detour to another row and a byte a cell at least.
    size_t rewrite_bytes(int from_row, int to_row, int from_column, int to_column,
                         size_t limit) const {
        const size_t cells = static_cast<size_t>(to_column - from_column);
        const size_t detour =
            (from_row == to_row ? detour_both_ways_bytes_ : detour_bytes_) + cells;
        size_t bytes = 0;
        for (int column = from_column; column < to_column && bytes <= limit; ++column) {
            size_t cheapest = TerminalCodes::no_move;
            for (int row = std::min(from_row, to_row); row <= std::max(from_row, to_row); ++row) {
                if (!changed(row, column)) {
                    cheapest = std::min(
                        cheapest, static_cast<size_t>(glyph_bytes(next_[cell(row, column)].glyph)));
                }
            }
            bytes += cheapest;
        }
        bytes = std::min(bytes, detour);
        return bytes <= limit ? bytes : TerminalCodes::no_move;
    }

    const std::vector<TerminalCell>& shown_;
    const std::vector<TerminalCell>& next_;
    const int columns_, rows_;
    const TerminalCodes& codes_;
    std::vector<int16_t> left_place_, right_place_;
    size_t detour_bytes_ = 0, detour_both_ways_bytes_ = 0;
};

// The moves no writer can do without (damage_bound.h): each stretch's cheapest way in, less what
// the cursor's place before the picture saves the one stretch it saves the most.
size_t move_lower_bound(const RunApproaches& approaches, const std::vector<TerminalCell>& next,
                        int columns, CursorPlace cursor) {
    const int rows = static_cast<int>(next.size()) / columns;
    size_t total = 0, largest_saving = 0;
    for (int row = 0; row < rows; ++row) {
        for (int first = 0; first < columns;) {
            if (!approaches.changed(row, first)) {
                ++first;
                continue;
            }
            int last = first;
            while (last + 1 < columns && approaches.changed(row, last + 1)) {
                ++last;
            }
            const int own_last = std::min(last + 1, columns - 1);
            const size_t first_cell =
                approaches.cheapest_into(row, first, first, first + 1, own_last);
            size_t stretch = first_cell, from_cursor = first_cell;
            size_t other_cell = TerminalCodes::no_move, back = TerminalCodes::no_move;
            if (last > first) {
                other_cell = approaches.cheapest_into(row, first + 1, last, first + 1, own_last);
                back = approaches.move_bytes({row, std::min(first + 2, columns - 1)}, {row, first});
                stretch = std::min(stretch, other_cell + back);
            }
            if (cursor.known()) {
                from_cursor = std::min(first_cell, approaches.move_bytes(cursor, {row, first}));
                if (last > first) {
                    from_cursor = std::min(
                        from_cursor,
                        std::min(other_cell, approaches.move_bytes(cursor, row, first + 1, last)) +
                            back);
                }
            } else {
                from_cursor = 0;
            }
            total += stretch;
            largest_saving = std::max(largest_saving, stretch - std::min(stretch, from_cursor));
            first = last + 1;
        }
    }
    return total - largest_saving;
}

// Whether a pen that has just written cell from can write cell to with no colour code: a blank
// shows only its background, and after one the pen's foreground is whatever it was before.
bool same_pen(const TerminalCell& from, const TerminalCell& to) {
    return from.background == to.background &&
           (from.glyph == ' ' || to.glyph == ' ' || from.foreground == to.foreground);
}

// The moves and colour codes together, counted by the ways between writes of changed cells
// (damage_bound.h). Such a way starts just right of a changed cell and ends on the next changed
// cell written, and a pen that wrote the first in another colour than the second needs a code
// on the way. Counted two ways, each a bound of its own:
//   - into each run one pen can write: before its first cell is first written, the way in
//     comes from just right of some other changed cell (or from where the cursor stood, for
//     the one run it saves the most, with a code on the way unless the pen held then can
//     write it);
//   - out of each run: after its last cell is last written, the way out ends on some changed
//     cell, the right neighbour excepted, since it wants another pen or stays (but for the
//     last cell the picture writes, the one way out it saves the most).
struct WaysBetween {
    size_t into = 0, out = 0;
};

WaysBetween ways_between_lower_bound(const std::vector<TerminalCell>& next, int columns,
                                     const TerminalCodes& codes, CursorPlace cursor,
                                     const std::optional<TerminalCell>& pen,
                                     const RunApproaches& approaches) {
    const int rows = static_cast<int>(next.size()) / columns;
    auto at = [&](int row, int column) -> const TerminalCell& {
        return next[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                    static_cast<size_t>(column)];
    };
    // Each row's changed cells.
    std::vector<std::vector<int>> changed_in_row(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (approaches.changed(row, column)) {
                changed_in_row[static_cast<size_t>(row)].push_back(column);
            }
        }
    }
    // The least a pen that wrote from needs to write to: the shortest code of a layer that
    // differs (one code setting both is longer than either).
    auto colour_bytes = [&](const TerminalCell& from, const TerminalCell& to) -> size_t {
        if (same_pen(from, to)) {
            return 0;
        }
        size_t bytes = TerminalCodes::no_move;
        if (from.background != to.background) {
            bytes = colour_code_bytes(codes, to.background, false);
        }
        if (to.glyph != ' ' && from.glyph != ' ' && from.foreground != to.foreground) {
            bytes = std::min(bytes, colour_code_bytes(codes, to.foreground, true));
        }
        return bytes;
    };
    auto place_after = [&](int row, int column) {
        return CursorPlace{row, std::min(column + 1, columns - 1)};
    };
    // The cheapest way between the changed cell at (row, column) and any other changed cell:
    // into it from just right of the other, or out of it, from just right of it, onto the other
    // (but its right neighbour). No way costs more than the address, and none between rows
    // less than the step up or down between them.
    auto cheapest_way = [&](int row, int column, bool into) {
        const TerminalCell& cell = at(row, column);
        size_t best = into ? codes.move_to_bytes(row, column) : TerminalCodes::no_move;
        for (int rows_away = 0; rows_away < rows; ++rows_away) {
            bool searched = false;
            for (int direction : {-1, 1}) {
                const int other_row = row + direction * rows_away;
                if ((rows_away == 0 && direction > 0) || other_row < 0 || other_row >= rows) {
                    continue;
                }
                const bool down = into ? direction < 0 : direction > 0;
                const size_t vertical =
                    down ? codes.move_down_bytes(rows_away) : codes.move_up_bytes(rows_away);
                if (vertical >= best) {
                    continue;
                }
                searched = true;
                for (int other_column : changed_in_row[static_cast<size_t>(other_row)]) {
                    if (other_row == row &&
                        (other_column == column || (!into && other_column == column + 1))) {
                        continue;
                    }
                    const TerminalCell& other = at(other_row, other_column);
                    const size_t colour =
                        into ? colour_bytes(other, cell) : colour_bytes(cell, other);
                    if (vertical + colour >= best) {
                        continue;
                    }
                    const size_t move =
                        into ? approaches.move_bytes(place_after(other_row, other_column),
                                                     {row, column})
                             : approaches.move_bytes(place_after(row, column),
                                                     {other_row, other_column});
                    best = std::min(best, colour + move);
                }
            }
            if (!searched) {
                break;
            }
        }
        return best == TerminalCodes::no_move ? 0 : best;
    };
    WaysBetween ways;
    size_t largest_saving_into = 0, largest_out = 0;
    for (int row = 0; row < rows; ++row) {
        const std::vector<int>& changed = changed_in_row[static_cast<size_t>(row)];
        for (size_t k = 0; k < changed.size(); ++k) {
            const int column = changed[k];
            const TerminalCell& cell = at(row, column);
            // A run's first cell: the one before it stays, or wants another pen.
            if (column == 0 || !approaches.changed(row, column - 1) ||
                !same_pen(at(row, column - 1), cell)) {
                const size_t best = cheapest_way(row, column, true);
                // From where the cursor stood, in the pen held then.
                const size_t from_cursor =
                    (cursor.known() ? approaches.move_bytes(cursor, {row, column}) : 0) +
                    (pen ? colour_bytes(*pen, cell) : 0);
                ways.into += best;
                largest_saving_into =
                    std::max(largest_saving_into, best - std::min(best, from_cursor));
            }
            // A run's last cell: the one after it stays, or wants another pen.
            if (column + 1 == columns || !approaches.changed(row, column + 1) ||
                !same_pen(cell, at(row, column + 1))) {
                const size_t best = cheapest_way(row, column, false);
                ways.out += best;
                largest_out = std::max(largest_out, best);
            }
        }
    }
    ways.into -= largest_saving_into;
    ways.out -= largest_out;
    return ways;
}

}  // namespace

DamageBound damage_lower_bound(const std::vector<TerminalCell>& shown,
                               const std::vector<TerminalCell>& next, int columns,
                               const TerminalCodes& codes, CursorPlace cursor,
                               std::optional<TerminalCell> pen) {
    DamageBound bound;
    LayerColours foregrounds, backgrounds;
    const size_t width = static_cast<size_t>(columns);
    for (size_t row_start = 0; row_start + width <= next.size(); row_start += width) {
        size_t column = 0;
        while (column < width) {
            if (shown[row_start + column] == next[row_start + column]) {
                ++column;
                continue;
            }
            // The runs one pen can write, as the table of runs counts them: blanks go with the
            // cells on either side of them, another colour is a run of its own. (The moves are
            // charged by the stretches of changed cells, whatever their colours.)
            const TerminalCell* pen = nullptr;
            ++bound.runs;
            for (; column < width && !(shown[row_start + column] == next[row_start + column]);
                 ++column) {
                const TerminalCell& cell = next[row_start + column];
                const bool blank = cell.glyph == ' ';
                if (pen != nullptr &&
                    (cell.background != pen->background ||
                     (!blank && pen->glyph != ' ' && cell.foreground != pen->foreground))) {
                    ++bound.runs;
                    pen = nullptr;
                }
                if (pen == nullptr || (pen->glyph == ' ' && !blank)) {
                    pen = &cell;
                }
                bound.character_bytes += static_cast<size_t>(glyph_bytes(cell.glyph));
                if (cell.glyph != ' ') {
                    foregrounds.need(cell.foreground,
                                     colour_code_bytes(codes, cell.foreground, true));
                }
                backgrounds.need(cell.background, colour_code_bytes(codes, cell.background, false));
            }
        }
    }
    const RunApproaches approaches(shown, next, columns, codes);
    bound.move_bytes = move_lower_bound(approaches, next, columns, cursor);
    // One code back to the terminal's own colours serves both layers.
    size_t background_bytes = backgrounds.bytes();
    if (foregrounds.needs(default_colour) && backgrounds.needs(default_colour)) {
        background_bytes =
            background_bytes > codes.plain().size() ? background_bytes - codes.plain().size() : 0;
    }
    bound.colour_bytes = foregrounds.bytes() + background_bytes;
    // The ways into the runs may force more colour codes than the colours alone: count what
    // they cost beyond the moves as colour, where that is more.
    const WaysBetween ways =
        ways_between_lower_bound(next, columns, codes, cursor, pen, approaches);
    const size_t between = std::max(ways.into, ways.out);
    if (between > bound.move_bytes + bound.colour_bytes) {
        bound.colour_bytes = between - bound.move_bytes;
    }
    return bound;
}

}  // namespace platform::terminal
