// The adapter's picture on a text terminal: the cells the sampler makes of it, then the bytes
// the damage writer sends to bring the terminal from the last picture to this one.
//
// Only the cells that the pictures' changes reach are sampled, and only their rows compared:
// what changed since the last encode, pictures skipped meanwhile included, so that a turning
// scene costs the cells it crosses and a still one nothing at all.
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
    void repaint_all();

    // Called for a picture that is not encoded (the terminal was busy, or it came sooner than
    // the terminal's rate): the next encode covers what this one changed as well.
    void skip(const Picture& picture);

    // Appends to out the bytes that take the terminal from what the last encode left on it to
    // this picture: cursor moves only across cells that stay, colour codes only where the
    // colour changes, spaces for cells that become blank. Nothing when nothing changed. Only
    // the rows that this picture's changes and those of the pictures skipped since the last
    // encode reach are looked at; the whole after a resize or a repaint.
    void encode(const Picture& picture, std::string& out);

    // The cells of the whole terminal for this picture, row by row, without writing anything.
    void render(const Picture& picture, std::vector<TerminalCell>& cells);

    const Layout& layout() const { return layout_; }
    // What the terminal shows once the bytes of the last encode have reached it.
    const std::vector<TerminalCell>& shown() const { return writer_.shown(); }
    // Where the last encode left the cursor (DamageWriter::cursor).
    CursorPlace cursor() const { return writer_.cursor(); }
    // The colours the last encode left the pen in (DamageWriter::pen).
    TerminalCell pen() const { return writer_.pen(); }

  private:
    void blank_scrolling_cell(std::vector<TerminalCell>& cells) const;

    const TerminalCodes& codes_;
    Layout layout_;
    CellSampler sampler_;
    DamageWriter writer_;
    // The cells of the last encode, which the next one changes where it samples again.
    std::vector<TerminalCell> next_;
    // What changed since the last encode, in pictures skipped meanwhile; and whether all of it
    // must be looked at again whatever the pictures say (a resize, a repaint).
    PictureChanges owed_;
    bool everything_owed_ = true;
    int encoded_height_ = -1;
    // For each terminal row, the cells sampled again in this encode, and whether it is compared.
    std::vector<CellSampler::Span> spans_;
    std::vector<uint8_t> rows_;
};

}  // namespace platform::terminal
