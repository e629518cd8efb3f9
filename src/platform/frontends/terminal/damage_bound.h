// The fewest bytes that could take a terminal from the cells it shows to the next cells, with the
// codes the damage writer has from its entry: the yardstick the writer's bytes are measured
// against. (Erasing runs of blanks with one code was measured and left out: a turning wireframe
// leaves under a byte a picture of blanks in runs long enough for it to pay.)
//
// Whatever a writer sends, its bytes fall into three kinds, and each is counted apart:
//   - the changed cells' characters: each changed cell is written at least once;
//   - colour codes: one for each colour the changed cells need, in each of the two layers, but
//     the colour the pen may hold already; a blank needs only its background;
//   - moves: cursor moves and cells that stay written again, as cursor_move.h weighs them. The
//     cells that stay are written only as they show (anything else there has to be written
//     over again); the wrap at the right margin, which terminals do differently, is never
//     relied on, so after the last column the cursor counts as standing on it.
//
// The moves are counted in the ways between writes of changed cells: each way starts where the
// cursor stood before the picture or just right of a changed cell written, and ends on the
// changed cell written next. Take a stretch: a row's changed cells from first to last, with
// cells that stay (or the margin) on either side; its colours do not matter, since a colour
// code in place needs no move. Before its first cell is first written, either
//   - no cell of the stretch has been: the way into the first cell comes from outside the
//     stretch, and costs at least A, the cheapest move to the first cell from just right of a
//     changed cell outside the stretch, or from where the cursor stood; or
//   - another cell of the stretch has been, first reached by a way from outside that costs at
//     least B (as A, but to any other cell of the stretch), and the way into the first cell
//     costs at least the cheaper of A and C, the move back to the first cell from two cells
//     right of it, the nearest place just right of a cell of the stretch but the first.
// So a stretch costs at least the cheaper of A and B + C. The ways charged end on different
// cells, so no two stretches share one; and only one way can start where the cursor stood
// before the picture, so that place counts for the one stretch it saves the most. A move's
// cheapest shape may write again cells that stay in any row it passes: each such cell costs
// the cheapest of those cells in its column, and a detour to a row beyond costs a move back and
// a byte a cell at least.
//
// Called by the benchmarks (bench/terminal_bench.cpp), which report each picture's bytes
// against it, and by the tests of the writer.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/frontends/terminal/cell_sampler.h"
#include "platform/frontends/terminal/cursor_move.h"
#include "platform/frontends/terminal/terminal_capabilities.h"

namespace platform::terminal {

struct DamageBound {
    size_t character_bytes = 0;
    size_t move_bytes = 0;
    size_t colour_bytes = 0;
    // Separate runs of changed cells that one pen can write: another colour starts a run of its
    // own, a blank goes with the cells beside it.
    size_t runs = 0;
    size_t total() const { return character_bytes + move_bytes + colour_bytes; }
};

// shown and next: columns x rows cells, row by row, as the damage writer takes them. cursor:
// where the cursor stood before (DamageWriter::cursor); not known, it may stand anywhere. pen:
// a cell in the colours the pen held before (DamageWriter::pen); not given, it may hold any.
DamageBound damage_lower_bound(const std::vector<TerminalCell>& shown,
                               const std::vector<TerminalCell>& next, int columns,
                               const TerminalCodes& codes, CursorPlace cursor = {},
                               std::optional<TerminalCell> pen = {});

}  // namespace platform::terminal
