#include "platform/frontends/terminal/cell_encoder.h"

namespace platform::terminal {

CellEncoder::CellEncoder(const TerminalCodes& codes, CellStyle style, ColourDepth depth)
    : codes_(codes), sampler_(style, depth, codes.capabilities().max_colours), writer_(codes) {}

void CellEncoder::set_size(int columns, int rows, int cell_width_pixels, int cell_height_pixels) {
    layout_ = fit_picture(columns, rows, cell_width_pixels, cell_height_pixels);
    sampler_.set_layout(layout_);
    writer_.set_size(layout_.columns, layout_.rows);
}

void CellEncoder::encode(const Picture& picture, std::string& out) {
    render(picture, next_);
    writer_.write(next_, out);
}

void CellEncoder::render(const Picture& picture, std::vector<TerminalCell>& cells) {
    sampler_.sample(picture, cells);
    if (codes_.capabilities().bottom_right_scrolls && !cells.empty()) {
        // Writing the last cell of such a terminal scrolls it, so that cell stays blank.
        cells.back() = TerminalCell{};
    }
}

}  // namespace platform::terminal
