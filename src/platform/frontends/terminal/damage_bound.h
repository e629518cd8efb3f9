// The fewest bytes that could take a terminal from the cells it shows to the next cells, with the
// codes the damage writer has from its entry: the yardstick the writer's bytes are measured
// against. (Erasing runs of blanks with one code was measured and left out: a turning wireframe
// leaves under a byte a picture of blanks in runs long enough for it to pay.)
//
// No writer can do with less than:
//   - the changed cells' characters;
//   - for each separate run of changed cells in a row but the first, the cheapest cursor move
//     the terminal has (the cursor reaches a run only by a move or by writing the cells before
//     it again, which costs at least as much; the wrap at the right margin, which terminals do
//     differently, is never relied on). A run is a stretch one pen can write: another colour
//     starts a run of its own, reached by a move or by a colour code in place, which is dearer;
//     a blank goes with the cells beside it;
//   - one colour code for each colour the changed cells need, in each of the two layers, but
//     the colour the pen may hold already; a blank needs only its background.
//
// Called by the benchmarks (bench/terminal_bench.cpp), which report each picture's bytes
// against it, and by the tests of the writer.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/frontends/terminal/cell_sampler.h"
#include "platform/frontends/terminal/terminal_capabilities.h"

namespace platform::terminal {

struct DamageBound {
    size_t character_bytes = 0;
    size_t move_bytes = 0;
    size_t colour_bytes = 0;
    size_t runs = 0;  // separate runs of changed cells
    size_t total() const { return character_bytes + move_bytes + colour_bytes; }
};

// shown and next: columns x rows cells, row by row, as the damage writer takes them.
DamageBound damage_lower_bound(const std::vector<TerminalCell>& shown,
                               const std::vector<TerminalCell>& next, int columns,
                               const TerminalCodes& codes);

}  // namespace platform::terminal
