// The adapter's picture on a text terminal: the cells the sampler makes of it, then the bytes
// the damage writer sends to bring the terminal from the last picture to this one.
//
// Called by the terminal front-end at every picture it shows, and by the benchmarks.
#pragma once

#include <string>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/terminal/cell_sampler.h"
#include "platform/frontends/terminal/damage_writer.h"
#include "platform/frontends/terminal/terminal_capabilities.h"
#include "platform/options.h"

namespace platform::terminal {

class CellEncoder {
  public:
    // codes must outlive the encoder.
    CellEncoder(const TerminalCodes& codes, CellStyle style, ColourDepth depth);

    // Called when the terminal's size is first known and after every resize. The next picture
    // is written whole, onto a cleared screen.
    void set_size(int columns, int rows, int cell_width_pixels = 0, int cell_height_pixels = 0);
    // The next picture is written whole, onto a cleared screen (the screen's contents are lost,
    // as after a stop).
    void repaint_all() { writer_.repaint_all(); }

    // Appends to out the bytes that take the terminal from what the last encode left on it to
    // this picture: cursor moves only across cells that stay, colour codes only where the
    // colour changes, spaces for cells that become blank. Nothing when nothing changed.
    void encode(const Picture& picture, std::string& out);

    // The cells of the whole terminal for this picture, row by row, without writing anything.
    void render(const Picture& picture, std::vector<TerminalCell>& cells);

    const Layout& layout() const { return layout_; }
    // What the terminal shows once the bytes of the last encode have reached it.
    const std::vector<TerminalCell>& shown() const { return writer_.shown(); }

  private:
    const TerminalCodes& codes_;
    Layout layout_;
    CellSampler sampler_;
    DamageWriter writer_;
    std::vector<TerminalCell> next_;
};

}  // namespace platform::terminal
