#include "platform/frontends/terminal/cell_encoder.h"

namespace platform::terminal {

CellEncoder::CellEncoder(const TerminalCodes& codes, CellStyle style, ColourDepth depth)
    : codes_(codes), sampler_(style, depth, codes.capabilities().max_colours), writer_(codes) {}

void CellEncoder::set_size(int columns, int rows, int cell_width_pixels, int cell_height_pixels) {
    layout_ = fit_picture(columns, rows, cell_width_pixels, cell_height_pixels);
    sampler_.set_layout(layout_);
    writer_.set_size(layout_.columns, layout_.rows);
    everything_owed_ = true;
}

void CellEncoder::repaint_all() {
    writer_.repaint_all();
    everything_owed_ = true;
}

void CellEncoder::skip(const Picture& picture) {
    owed_.add(picture.changes, picture.width, picture.height);
}

void CellEncoder::encode(const Picture& picture, std::string& out) {
    owed_.add(picture.changes, picture.width, picture.height);
    const size_t cell_count =
        static_cast<size_t>(layout_.columns) * static_cast<size_t>(layout_.rows);
    // Another picture height is another mode, which the adapter says changed whole; the cells
    // are sampled whole then all the same, as they are for a size they were not sampled at.
    if (everything_owed_ || next_.size() != cell_count || picture.height != encoded_height_) {
        owed_.whole = true;
    }
    if (owed_.none()) {
        return;
    }
    spans_.assign(static_cast<size_t>(layout_.rows), CellSampler::Span{});
    sampler_.mark_cells_reached(picture, owed_, spans_);
    next_.resize(cell_count);
    sampler_.sample_cells(picture, spans_, next_);
    blank_scrolling_cell(next_);
    rows_.resize(spans_.size());
    for (size_t row = 0; row < spans_.size(); ++row) {
        rows_[row] = spans_[row].empty() ? 0 : 1;
    }
    writer_.write(next_, rows_, out);
    owed_ = PictureChanges{};
    everything_owed_ = false;
    encoded_height_ = picture.height;
}

void CellEncoder::render(const Picture& picture, std::vector<TerminalCell>& cells) {
    sampler_.sample(picture, cells);
    blank_scrolling_cell(cells);
}

void CellEncoder::blank_scrolling_cell(std::vector<TerminalCell>& cells) const {
    if (codes_.capabilities().bottom_right_scrolls && !cells.empty()) {
        // Writing the last cell of such a terminal scrolls it, so that cell stays blank.
        cells.back() = TerminalCell{};
    }
}

}  // namespace platform::terminal
