// The ways the cursor gets from one cell to another with the codes a terminal has, each weighed
// by the bytes it writes: what the damage writer chooses its moves by, and what the damage bound
// charges for reaching a run of changed cells.
//
// Only these shapes are weighed: staying; the cursor address; a move up or down, then across;
// a carriage return, a move up or down, then across. Across is a step left or right, the cells
// on the way written again as they stand, or the column address. Any longer chain of these
// codes costs at least as much as one of those shapes: the steps' bytes never fall as the
// distance grows, so two steps cost no less than one step the sum of them, and whatever comes
// before a carriage return or an address is wasted.
#pragma once

#include <cstddef>

#include "platform/frontends/terminal/terminal_capabilities.h"

namespace platform::terminal {

// A cell the cursor stands on, both from 0; a row or column below 0 where it is not known.
struct CursorPlace {
    int row = -1, column = -1;
    bool known() const { return row >= 0 && column >= 0; }
    bool operator==(const CursorPlace&) const = default;
};

struct CursorMove {
    enum From { stay, address, from_here, from_row_start } from;
    enum Across { none, step, rewrite, column_address } across;
    size_t bytes;
};

// Called by DamageWriter for every move it weighs and by damage_lower_bound for every way to a
// run it weighs. The cheapest of the shapes above from from to to (an address alone when from
// is not known). rewrite_bytes(from_row, to_row, from_column, to_column, limit) gives the bytes
// of writing again the cells from from_column up to to_column on the way from from_row to
// to_row, or TerminalCodes::no_move where they cannot be written again or cost more than
// limit.
template <class RewriteBytes>
CursorMove cheapest_cursor_move(const TerminalCodes& codes, CursorPlace from, CursorPlace to,
                                const RewriteBytes& rewrite_bytes) {
    if (from == to) {
        return CursorMove{CursorMove::stay, CursorMove::none, 0};
    }
    CursorMove best{CursorMove::address, CursorMove::none, codes.move_to_bytes(to.row, to.column)};
    if (!from.known()) {
        return best;
    }
    // The cheapest way across the row from a column, tried where the bytes spent getting
    // there leave it a chance of beating the best so far.
    auto across = [&](int from_column, size_t spent, CursorMove::From shape) {
        if (spent >= best.bytes) {
            return;
        }
        CursorMove::Across how = CursorMove::none;
        size_t bytes = 0;
        if (from_column != to.column) {
            how = CursorMove::step;
            bytes = to.column < from_column ? codes.move_left_bytes(from_column - to.column)
                                            : codes.move_right_bytes(to.column - from_column);
            // Each cell written again is a byte at least.
            if (to.column > from_column && static_cast<size_t>(to.column - from_column) <= bytes) {
                const size_t rewrite =
                    rewrite_bytes(from.row, to.row, from_column, to.column, bytes);
                if (rewrite <= bytes) {
                    how = CursorMove::rewrite;
                    bytes = rewrite;
                }
            }
            const size_t column_address = codes.move_to_column_bytes(to.column);
            if (column_address < bytes) {
                how = CursorMove::column_address;
                bytes = column_address;
            }
        }
        if (spent + bytes < best.bytes) {
            best = CursorMove{shape, how, spent + bytes};
        }
    };
    const int rows = to.row - from.row;
    const size_t vertical = rows >= 0 ? codes.move_down_bytes(rows) : codes.move_up_bytes(-rows);
    across(from.column, vertical, CursorMove::from_here);
    const size_t carriage_return = codes.carriage_return_bytes();
    if (carriage_return < TerminalCodes::no_move) {
        across(0, carriage_return + vertical, CursorMove::from_row_start);
    }
    return best;
}

}  // namespace platform::terminal
