#include "platform/frontends/terminal/cell_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::terminal {

namespace {

constexpr uint32_t braille_base = 0x2800;
constexpr uint32_t upper_half_block = 0x2580;
constexpr uint32_t lower_half_block = 0x2584;
constexpr uint32_t full_block = 0x2588;

// Braille dot bits by column and row within the cell: dots 1, 2, 3, 7 down the left column,
// 4, 5, 6, 8 down the right.
constexpr uint8_t braille_bits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

void append_utf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

int utf8_length(uint32_t code_point) {
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : 3;
}

// The palette index most of the counted pixels have; the lower index on a tie.
int most_common(const uint16_t* counts) {
    int best = 0;
    for (int index = 1; index < palette_size; ++index) {
        if (counts[index] > counts[best]) {
            best = index;
        }
    }
    return best;
}

// Splits length source pixels over parts dots so that every pixel falls in exactly one dot and
// no dot is empty; where there are more dots than pixels, neighbouring dots share a pixel.
void split(int length, int parts, std::vector<int>& begin, std::vector<int>& end) {
    begin.resize(static_cast<size_t>(parts));
    end.resize(static_cast<size_t>(parts));
    for (int part = 0; part < parts; ++part) {
        int first = static_cast<int>(static_cast<int64_t>(part) * length / parts);
        int last = static_cast<int>(static_cast<int64_t>(part + 1) * length / parts);
        begin[static_cast<size_t>(part)] = first;
        end[static_cast<size_t>(part)] = std::max(last, first + 1);
    }
}

}  // namespace

Layout fit_picture(int columns, int rows, int cell_width_pixels, int cell_height_pixels) {
    Layout layout;
    layout.columns = std::max(columns, 1);
    layout.rows = std::max(rows, 1);
    // The shape of a cell, height over width.
    double cell_shape = 2.0;
    if (cell_width_pixels > 0 && cell_height_pixels > 0) {
        cell_shape = static_cast<double>(cell_height_pixels) / cell_width_pixels;
    }
    int height = layout.rows;
    int width = static_cast<int>(std::lround(height * cell_shape * 4.0 / 3.0));
    if (width > layout.columns) {
        width = layout.columns;
        height = static_cast<int>(std::lround(width * 3.0 / (4.0 * cell_shape)));
    }
    layout.width = std::clamp(width, 1, layout.columns);
    layout.height = std::clamp(height, 1, layout.rows);
    layout.left = (layout.columns - layout.width) / 2;
    layout.top = (layout.rows - layout.height) / 2;
    return layout;
}

CellEncoder::CellEncoder(const TerminalCodes& codes, CellStyle style, ColourDepth depth)
    : codes_(codes), style_(style), depth_(depth) {}

void CellEncoder::set_size(int columns, int rows, int cell_width_pixels, int cell_height_pixels) {
    layout_ = fit_picture(columns, rows, cell_width_pixels, cell_height_pixels);
    prepared_height_ = -1;
    repaint_ = true;
}

void CellEncoder::prepare_dots(int picture_height) {
    if (prepared_height_ == picture_height) {
        return;
    }
    prepared_height_ = picture_height;
    const bool braille = style_ == CellStyle::braille;
    const int sub_columns = braille ? 2 : 1;
    const int sub_rows = braille ? 4 : 2;
    dots_across_ = layout_.width * sub_columns;
    dots_down_ = layout_.height * sub_rows;
    split(screen_width, dots_across_, x_begin_, x_end_);
    split(std::max(picture_height, 1), dots_down_, y_begin_, y_end_);
    cell_of_dot_column_.resize(static_cast<size_t>(dots_across_));
    sub_column_of_dot_.resize(static_cast<size_t>(dots_across_));
    dot_of_pixel_column_.resize(screen_width);
    for (int dot = 0; dot < dots_across_; ++dot) {
        cell_of_dot_column_[static_cast<size_t>(dot)] = dot / sub_columns;
        sub_column_of_dot_[static_cast<size_t>(dot)] = static_cast<uint8_t>(dot % sub_columns);
        for (int x = x_begin_[static_cast<size_t>(dot)]; x < x_end_[static_cast<size_t>(dot)];
             ++x) {
            dot_of_pixel_column_[static_cast<size_t>(x)] = static_cast<size_t>(dot);
        }
    }
    bits_.resize(static_cast<size_t>(layout_.width));
    // Braille counts colours by cell, half blocks by half.
    counts_.resize(static_cast<size_t>(layout_.width) * (braille ? 1 : 2) * palette_size);
}

void CellEncoder::render(const Picture& picture, std::vector<TerminalCell>& cells) {
    const Layout& area = layout_;
    cells.assign(static_cast<size_t>(area.columns) * static_cast<size_t>(area.rows),
                 TerminalCell{});
    if (picture.pixels == nullptr || picture.height <= 0) {
        return;
    }
    prepare_dots(picture.height);
    const bool braille = style_ == CellStyle::braille;
    const int sub_rows = braille ? 4 : 2;
    const int groups = braille ? 1 : 2;
    const int max_colours = codes_.capabilities().max_colours;

    // A pixel is lit when its entry shows something other than the background, so a scene
    // whose entries were blackened disappears as it does on the monitor.
    bool lit[palette_size];
    ColourKey keys[palette_size];
    for (int index = 0; index < palette_size; ++index) {
        const Rgb& colour = picture.colours[static_cast<size_t>(index)];
        lit[index] = index != 0 && colour != picture.colours[0];
        keys[index] = colour_key_for(depth_, max_colours, colour.red, colour.green, colour.blue);
    }

    // Which text cells hold text, by text row; their glyphs become terminal text instead.
    const int text_rows =
        picture.text != nullptr && picture.cell_height > 0 ? picture.text_rows : 0;
    bool text_in_column[max_text_rows][text_columns] = {};
    bool text_in_row[max_text_rows] = {};
    for (int row = 0; row < text_rows && row < max_text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            if (picture.text[row * text_columns + column].character != 0) {
                text_in_column[row][column] = true;
                text_in_row[row] = true;
            }
        }
    }

    for (int cell_row = 0; cell_row < area.height; ++cell_row) {
        std::fill(bits_.begin(), bits_.end(), uint8_t{0});
        std::fill(counts_.begin(), counts_.end(), uint16_t{0});
        for (int sub_row = 0; sub_row < sub_rows; ++sub_row) {
            const size_t dot_row = static_cast<size_t>(cell_row * sub_rows + sub_row);
            const int group = braille ? 0 : sub_row;
            for (int y = y_begin_[dot_row]; y < y_end_[dot_row] && y < picture.height; ++y) {
                const uint8_t* pixels = picture.pixels + static_cast<size_t>(y) * screen_width;
                const int text_row = text_rows > 0 ? y / picture.cell_height : max_text_rows;
                const bool* masked =
                    text_row < text_rows && text_row < max_text_rows && text_in_row[text_row]
                        ? text_in_column[text_row]
                        : nullptr;
                auto mark = [&](size_t dot, int index) {
                    const int cell = cell_of_dot_column_[dot];
                    bits_[static_cast<size_t>(cell)] |=
                        braille ? braille_bits[sub_column_of_dot_[dot]][sub_row]
                                : static_cast<uint8_t>(1 << sub_row);
                    ++counts_[static_cast<size_t>((cell * groups + group) * palette_size + index)];
                };
                if (dots_across_ <= screen_width) {
                    // Each pixel falls in one dot. Most of a wireframe is background (entry 0,
                    // never lit), so eight pixels of it are passed over at a time.
                    for (int x = 0; x < screen_width; x += 8) {
                        uint64_t eight;
                        std::memcpy(&eight, pixels + x, sizeof eight);
                        if (eight == 0) {
                            continue;
                        }
                        for (int at = x; at < x + 8; ++at) {
                            const int index = pixels[at] & (palette_size - 1);
                            if (lit[index] && (masked == nullptr || !masked[at >> 3])) {
                                mark(dot_of_pixel_column_[static_cast<size_t>(at)], index);
                            }
                        }
                    }
                } else {
                    // More dots than pixels: neighbouring dots share a pixel.
                    for (size_t dot = 0; dot < static_cast<size_t>(dots_across_); ++dot) {
                        for (int x = x_begin_[dot]; x < x_end_[dot]; ++x) {
                            const int index = pixels[x] & (palette_size - 1);
                            if (lit[index] && (masked == nullptr || !masked[x >> 3])) {
                                mark(dot, index);
                            }
                        }
                    }
                }
            }
        }
        TerminalCell* out =
            cells.data() + static_cast<size_t>(area.top + cell_row) * area.columns + area.left;
        for (int cell = 0; cell < area.width; ++cell) {
            const uint8_t bits = bits_[static_cast<size_t>(cell)];
            if (bits == 0) {
                continue;
            }
            const uint16_t* counts =
                counts_.data() + static_cast<size_t>(cell * groups) * palette_size;
            TerminalCell& target = out[cell];
            if (braille) {
                target.glyph = braille_base + bits;
                target.foreground = keys[most_common(counts)];
                continue;
            }
            const ColourKey upper = keys[most_common(counts)];
            const ColourKey lower = keys[most_common(counts + palette_size)];
            if (bits == 1) {
                target.glyph = upper_half_block;
                target.foreground = upper;
            } else if (bits == 2) {
                target.glyph = lower_half_block;
                target.foreground = lower;
            } else if (upper == lower) {
                target.glyph = full_block;
                target.foreground = upper;
            } else {
                target.glyph = upper_half_block;
                target.foreground = upper;
                target.background = lower;
            }
        }
    }

    // The text: each run of characters starts where its first character falls in the area
    // and goes on one column a character, cut at the terminal's edge.
    for (int row = 0; row < text_rows && row < max_text_rows; ++row) {
        if (!text_in_row[row]) {
            continue;
        }
        const int terminal_row = area.top + row * area.height / text_rows;
        int terminal_column = 0;
        for (int column = 0; column < text_columns; ++column) {
            const TextCell& text = picture.text[row * text_columns + column];
            if (text.character == 0) {
                continue;
            }
            if (column == 0 || picture.text[row * text_columns + column - 1].character == 0) {
                terminal_column = area.left + column * area.width / text_columns;
            }
            if (terminal_column < area.columns) {
                const unsigned char character = static_cast<unsigned char>(text.character);
                TerminalCell& target =
                    cells[static_cast<size_t>(terminal_row) * area.columns + terminal_column];
                target.glyph = character >= 32 && character < 127 ? character : '?';
                // A blank shows only its background, whatever colour it was written in.
                target.foreground =
                    character == ' ' ? default_colour : keys[text.colour & (palette_size - 1)];
                target.background = default_colour;
            }
            ++terminal_column;
        }
    }

    if (codes_.capabilities().bottom_right_scrolls) {
        // Writing the last cell of such a terminal scrolls it, so that cell stays blank.
        cells.back() = TerminalCell{};
    }
}

bool CellEncoder::same_pen(const TerminalCell& cell) const {
    if (cell.background != pen_background_) {
        return false;
    }
    // A blank shows only its background.
    return cell.glyph == ' ' || cell.foreground == pen_foreground_;
}

void CellEncoder::set_pen(std::string& out, const TerminalCell& cell) {
    const bool blank = cell.glyph == ' ';
    const ColourKey foreground = blank ? pen_foreground_ : cell.foreground;
    if ((foreground == default_colour && pen_foreground_ != default_colour) ||
        (cell.background == default_colour && pen_background_ != default_colour)) {
        out += codes_.plain();
        pen_foreground_ = pen_background_ = default_colour;
    }
    if (!blank && cell.foreground != pen_foreground_) {
        codes_.foreground(out, cell.foreground);
        pen_foreground_ = cell.foreground;
    }
    if (cell.background != pen_background_) {
        codes_.background(out, cell.background);
        pen_background_ = cell.background;
    }
}

void CellEncoder::write_cell(std::string& out, const TerminalCell& cell) {
    set_pen(out, cell);
    append_utf8(out, cell.glyph);
    ++cursor_column_;
    if (cursor_column_ >= layout_.columns) {
        // The cursor waits at the margin now; where it goes next depends on the terminal.
        cursor_row_ = cursor_column_ = -1;
    }
}

bool CellEncoder::move_across(std::string& out, int row, int from, int to) {
    if (to == from) {
        return true;
    }
    if (to < from) {
        return codes_.move_left(out, from - to);
    }
    const size_t before = out.size();
    const bool stepped = codes_.move_right(out, to - from);
    // Cells that stay as they are, in the pen already set, may be cheaper written again than
    // stepped over.
    const size_t row_start = static_cast<size_t>(row) * static_cast<size_t>(layout_.columns);
    size_t rewrite_bytes = 0;
    for (int column = from; column < to; ++column) {
        const TerminalCell& cell = next_[row_start + static_cast<size_t>(column)];
        if (!same_pen(cell) || !(cell == shown_[row_start + static_cast<size_t>(column)])) {
            return stepped;
        }
        rewrite_bytes += static_cast<size_t>(utf8_length(cell.glyph));
        if (stepped && rewrite_bytes > out.size() - before) {
            return true;
        }
    }
    out.resize(before);
    for (int column = from; column < to; ++column) {
        append_utf8(out, next_[row_start + static_cast<size_t>(column)].glyph);
    }
    return true;
}

void CellEncoder::move_cursor(std::string& out, int row, int column) {
    if (cursor_row_ == row && cursor_column_ == column) {
        return;
    }
    // The shortest of: the cursor address; a move up or down and then across; a carriage
    // return, down or up, and across.
    best_move_.clear();
    codes_.move_to(best_move_, row, column);
    if (cursor_row_ >= 0 && cursor_column_ >= 0) {
        const int rows = row - cursor_row_;
        for (int start : {cursor_column_, 0}) {
            candidate_move_.clear();
            bool possible = start == cursor_column_ || codes_.carriage_return(candidate_move_);
            possible = possible && (rows >= 0 ? codes_.move_down(candidate_move_, rows)
                                              : codes_.move_up(candidate_move_, -rows));
            possible = possible && move_across(candidate_move_, row, start, column);
            if (possible && candidate_move_.size() < best_move_.size()) {
                std::swap(best_move_, candidate_move_);
            }
        }
    }
    out += best_move_;
    cursor_row_ = row;
    cursor_column_ = column;
}

void CellEncoder::encode(const Picture& picture, std::string& out) {
    render(picture, next_);
    const size_t cell_count = next_.size();
    if (repaint_ || shown_.size() != cell_count) {
        repaint_ = false;
        out += codes_.plain();
        pen_foreground_ = pen_background_ = default_colour;
        if (!codes_.clear().empty()) {
            out += codes_.clear();
            shown_.assign(cell_count, TerminalCell{});
            cursor_row_ = cursor_column_ = 0;
        } else {
            // Nothing clears this terminal: every cell is written, blanks included.
            shown_.assign(cell_count, TerminalCell{0, default_colour, default_colour});
            cursor_row_ = cursor_column_ = -1;
        }
    }

    // The changed cells, grouped by the pen they need, each group in screen order. A colour
    // code is as long as several cursor moves, and wireframe lines of many colours cross
    // every row, so one pass a pen costs far less than changing the pen wherever the colour
    // does. Blanks show only their background, so they go with the first pen of theirs.
    pens_.clear();
    group_of_cell_.clear();
    for (size_t i = 0; i < cell_count; ++i) {
        if (next_[i] == shown_[i]) {
            continue;
        }
        const TerminalCell& cell = next_[i];
        const bool blank = cell.glyph == ' ';
        size_t group = pens_.size();
        for (size_t g = 0; g < pens_.size(); ++g) {
            if (pens_[g].background == cell.background &&
                (blank || pens_[g].blank || pens_[g].foreground == cell.foreground)) {
                group = g;
                break;
            }
        }
        if (group == pens_.size()) {
            pens_.push_back(Pen{cell.foreground, cell.background, blank, 0});
        } else if (pens_[group].blank && !blank) {
            // A group of blanks so far takes the first coloured pen on its background.
            pens_[group].foreground = cell.foreground;
            pens_[group].blank = false;
        }
        ++pens_[group].cells;
        group_of_cell_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(group)});
    }
    if (group_of_cell_.empty()) {
        return;
    }
    // The pen already set goes first; it needs no code.
    for (size_t g = 1; g < pens_.size(); ++g) {
        const Pen& pen = pens_[g];
        if (pen.background == pen_background_ && (pen.blank || pen.foreground == pen_foreground_)) {
            std::swap(pens_[0], pens_[g]);
            for (auto& [cell, group] : group_of_cell_) {
                group = group == 0 ? static_cast<uint32_t>(g) : group == g ? 0 : group;
            }
            break;
        }
    }
    // A counting sort by group keeps each group in screen order.
    group_start_.assign(pens_.size() + 1, 0);
    for (const auto& entry : group_of_cell_) {
        ++group_start_[entry.second + 1];
    }
    for (size_t g = 1; g < group_start_.size(); ++g) {
        group_start_[g] += group_start_[g - 1];
    }
    order_.resize(group_of_cell_.size());
    for (const auto& entry : group_of_cell_) {
        order_[group_start_[entry.second]++] = entry.first;
    }

    // Each pen's cells are written along its lines where it can: from a cell to one just
    // below it costs a byte or three, where going back to the next line's cell in the row
    // costs a long move back and forth. Where no cell of the pen is near, the next one in
    // screen order follows.
    if (waiting_group_.size() != cell_count) {
        waiting_group_.assign(cell_count, no_group);
    }
    for (size_t group = 0; group < pens_.size(); ++group) {
        for (size_t at = group == 0 ? 0 : group_start_[group - 1]; at < group_start_[group]; ++at) {
            waiting_group_[order_[at]] = static_cast<int16_t>(group);
        }
    }
    for (size_t group = 0; group < pens_.size(); ++group) {
        const size_t end = group_start_[group];
        size_t scan = group == 0 ? 0 : group_start_[group - 1];
        for (;;) {
            long index = nearby_waiting_cell(static_cast<int16_t>(group));
            if (index < 0) {
                while (scan < end && waiting_group_[order_[scan]] == no_group) {
                    ++scan;
                }
                if (scan == end) {
                    break;
                }
                index = static_cast<long>(order_[scan]);
            }
            const size_t cell = static_cast<size_t>(index);
            move_cursor(out, static_cast<int>(cell / static_cast<size_t>(layout_.columns)),
                        static_cast<int>(cell % static_cast<size_t>(layout_.columns)));
            write_cell(out, next_[cell]);
            shown_[cell] = next_[cell];
            waiting_group_[cell] = no_group;
        }
    }
}

long CellEncoder::nearby_waiting_cell(int16_t group) const {
    if (cursor_row_ < 0 || cursor_column_ < 0) {
        return -1;
    }
    const int columns = layout_.columns;
    auto waiting = [&](int row, int column) {
        return row >= 0 && row < layout_.rows && column >= 0 && column < columns &&
               waiting_group_[static_cast<size_t>(row) * columns + column] == group;
    };
    if (waiting(cursor_row_, cursor_column_)) {
        return static_cast<long>(cursor_row_) * columns + cursor_column_;
    }
    // The row below, nearest first (a line feed keeps the column; going left is a byte a
    // cell), then the row above. A cell found is taken from the start of its run, so that
    // the run is written left to right in one go.
    constexpr int reach = 8;
    for (int rows : {1, -1}) {
        const int row = cursor_row_ + rows;
        for (int distance = 0; distance <= reach; ++distance) {
            for (int column : {cursor_column_ - distance, cursor_column_ + distance}) {
                if (waiting(row, column)) {
                    while (waiting(row, column - 1)) {
                        --column;
                    }
                    return static_cast<long>(row) * columns + column;
                }
                if (distance == 0) {
                    break;
                }
            }
        }
    }
    return -1;
}

}  // namespace platform::terminal
