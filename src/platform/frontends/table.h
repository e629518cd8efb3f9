// The front-end table: the one place that knows every front-end. See frontend.h for a row.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/frontend.h"

namespace platform {

// Every row, in the order --display=auto tries them; rows of front-ends this build was made
// without are there too, with no create function.
std::span<const FrontEndRow> front_end_table();

// The row --display names, or nullptr.
const FrontEndRow* find_front_end(std::string_view name);

// Called by choose_front_end for the row it chose, and by tests with rows of their own: whether
// the row takes every option given. False with a one-line message that names the first it does
// not take, and those it does.
bool row_takes_options(const FrontEndRow& row, const Options& options, std::string& message);

// Called by start-up: the row for --display (for auto, the first reachable row; the last row,
// no display at all, is always reachable). nullptr with a one-line message when the row cannot
// serve these options: not built, or given an option its clock or build cannot take.
const FrontEndRow* choose_front_end(const Options& options, std::string& message);

}  // namespace platform
