/*
 * Tabulates the byte cost of cursor moves for one screen size, asking the codes once per cell,
 * column and distance, so the tables hold only for the size and codes last given to set_size.
 */
#include "platform/frontends/terminal/cursor_move.h"

namespace platform::terminal {

void MoveBytes::set_size(const TerminalCodes& codes, int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    // Old entries may survive the resize at the wrong index, but the loop below overwrites every
    // one.
    address_.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Row by row: with 80 columns, row 2, column 5 lands at 2 * 80 + 5 = 165.
            address_[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                     static_cast<size_t>(column)] = codes.move_to_bytes(row, column);
        }
    }
    column_address_.resize(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        column_address_[static_cast<size_t>(column)] = codes.move_to_column_bytes(column);
    }
    measure_steps(codes);
}

void MoveBytes::measure_steps(const TerminalCodes& codes) {
    // Indexed by distance from 0 to columns_ inclusive, hence the extra entry.
    right_.resize(static_cast<size_t>(columns_) + 1);
    left_.resize(static_cast<size_t>(columns_) + 1);
    for (int columns = 0; columns <= columns_; ++columns) {
        right_[static_cast<size_t>(columns)] = codes.move_right_bytes(columns);
        left_[static_cast<size_t>(columns)] = codes.move_left_bytes(columns);
    }
    down_.resize(static_cast<size_t>(rows_) + 1);
    up_.resize(static_cast<size_t>(rows_) + 1);
    for (int rows = 0; rows <= rows_; ++rows) {
        down_[static_cast<size_t>(rows)] = codes.move_down_bytes(rows);
        up_[static_cast<size_t>(rows)] = codes.move_up_bytes(rows);
    }
    carriage_return_ = codes.carriage_return_bytes();
}

}  // namespace platform::terminal
