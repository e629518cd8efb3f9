#include "platform/frontends/terminal/damage_bound.h"

#include <algorithm>
#include <string>

namespace platform::terminal {

namespace {

// The cheapest way the terminal has to put the cursor somewhere else: one cell in any direction,
// the start of the row, or an address.
size_t cheapest_move_bytes(const TerminalCodes& codes) {
    std::string move;
    codes.move_to(move, 0, 0);
    size_t cheapest = move.size();
    for (bool (TerminalCodes::*step)(std::string&, int) const :
         {&TerminalCodes::move_right, &TerminalCodes::move_left, &TerminalCodes::move_down,
          &TerminalCodes::move_up}) {
        move.clear();
        if ((codes.*step)(move, 1)) {
            cheapest = std::min(cheapest, move.size());
        }
    }
    move.clear();
    if (codes.carriage_return(move)) {
        cheapest = std::min(cheapest, move.size());
    }
    return cheapest;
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

}  // namespace

DamageBound damage_lower_bound(const std::vector<TerminalCell>& shown,
                               const std::vector<TerminalCell>& next, int columns,
                               const TerminalCodes& codes) {
    DamageBound bound;
    LayerColours foregrounds, backgrounds;
    std::string code;
    auto code_bytes = [&](ColourKey colour, bool foreground) {
        if (colour == default_colour) {
            return codes.plain().size();
        }
        code.clear();
        foreground ? codes.foreground(code, colour) : codes.background(code, colour);
        return code.size();
    };
    const size_t width = static_cast<size_t>(columns);
    for (size_t row_start = 0; row_start + width <= next.size(); row_start += width) {
        size_t column = 0;
        while (column < width) {
            if (shown[row_start + column] == next[row_start + column]) {
                ++column;
                continue;
            }
            // A stretch one pen can write: blanks go with the cells on either side of them, but
            // another colour is a run of its own (reached by a move, or by a colour code in
            // place, which costs more).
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
                    foregrounds.need(cell.foreground, code_bytes(cell.foreground, true));
                }
                backgrounds.need(cell.background, code_bytes(cell.background, false));
            }
        }
    }
    bound.move_bytes = bound.runs > 1 ? (bound.runs - 1) * cheapest_move_bytes(codes) : 0;
    // One code back to the terminal's own colours serves both layers.
    size_t background_bytes = backgrounds.bytes();
    if (foregrounds.needs(default_colour) && backgrounds.needs(default_colour)) {
        background_bytes =
            background_bytes > codes.plain().size() ? background_bytes - codes.plain().size() : 0;
    }
    bound.colour_bytes = foregrounds.bytes() + background_bytes;
    return bound;
}

}  // namespace platform::terminal
