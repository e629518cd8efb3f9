#include "platform/frontends/terminal/cell_sampler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform::terminal {

namespace {

constexpr uint32_t braille_base = 0x2800;
constexpr uint32_t upper_half_block = 0x2580;
constexpr uint32_t lower_half_block = 0x2584;
constexpr uint32_t full_block = 0x2588;

// How a style divides a cell into dots, and the bit each dot sets in the cell's pattern, by
// column and row within the cell.
struct CellShape {
    int sub_columns, sub_rows;
    // Colours are counted by cell, or (half blocks) by half, each half a group of its own.
    int colour_groups;
    uint8_t dot_bit[2][4];
};

// Braille dots 1, 2, 3, 7 run down the left column, 4, 5, 6, 8 down the right.
constexpr CellShape braille_shape{2, 4, 1, {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}}};
constexpr CellShape blocks_shape{1, 2, 2, {{0x01, 0x02}, {}}};
// Plain ASCII takes braille's 2 x 4 dots: on the usual cell, twice as tall as wide, a dot is
// square, so the dots inside one cell show which way a line runs through it. With 2 x 2 dots,
// each twice as tall as wide, a line at 45 degrees lights a flat pair and reads as '-'. The
// bit of a dot is 1 << (row * 2 + column).
constexpr CellShape ascii_shape{2, 4, 1, {{0x01, 0x04, 0x10, 0x40}, {0x02, 0x08, 0x20, 0x80}}};

constexpr const CellShape& shape_of(CellStyle style) {
    switch (style) {
        case CellStyle::blocks:
            return blocks_shape;
        case CellStyle::ascii:
            return ascii_shape;
        case CellStyle::braille:
            break;
    }
    return braille_shape;
}

// No ASCII character draws a pattern of dots, so each pattern becomes the character whose
// stroke runs the way its dots do:
//   dots in one column only: '|' where they span rows; a lone dot is an apostrophe high in
//   the cell and '.' low;
//   both columns nearly full: '#';
//   one column spanning three rows or more and the other's dots beside its middle: '+', a
//   line through another (at the ends of the span they are a line's bend, read by slope);
//   otherwise by the slope from the left column's mean row to the right one's: falling three
//   quarters of a row or more, '\' (a backslash); rising as much, '/'; flatter, '-', or '_'
//   low in the cell.
// Every pattern with a dot gets a character other than a blank.
constexpr char ascii_glyph(uint8_t pattern) {
    if (pattern == 0) {
        return ' ';
    }
    int count[2] = {}, sum[2] = {}, top[2] = {4, 4}, bottom[2] = {-1, -1};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            if ((pattern & ascii_shape.dot_bit[column][row]) != 0) {
                ++count[column];
                sum[column] += row;
                top[column] = std::min(top[column], row);
                bottom[column] = std::max(bottom[column], row);
            }
        }
    }
    if (count[0] == 0 || count[1] == 0) {
        const int column = count[0] == 0 ? 1 : 0;
        if (bottom[column] > top[column]) {
            return '|';
        }
        return top[column] <= 1 ? '\'' : '.';
    }
    if (count[0] + count[1] >= 7) {
        return '#';
    }
    for (int column = 0; column < 2; ++column) {
        const int other = 1 - column;
        if (bottom[column] - top[column] >= 2 && top[other] > top[column] &&
            bottom[other] < bottom[column]) {
            return '+';
        }
    }
    // The difference of the mean rows, right minus left, and the mean row of all the dots,
    // compared in whole numbers.
    const int slope = sum[1] * count[0] - sum[0] * count[1];
    const int scale = count[0] * count[1];
    if (4 * slope >= 3 * scale) {
        return '\\';
    }
    if (4 * slope <= -3 * scale) {
        return '/';
    }
    return 2 * (sum[0] + sum[1]) > 5 * (count[0] + count[1]) ? '_' : '-';
}

constexpr std::array<char, 256> make_ascii_glyphs() {
    std::array<char, 256> glyphs{};
    for (int pattern = 0; pattern < 256; ++pattern) {
        glyphs[static_cast<size_t>(pattern)] = ascii_glyph(static_cast<uint8_t>(pattern));
    }
    return glyphs;
}

constexpr std::array<char, 256> ascii_glyphs = make_ascii_glyphs();

// A lit dot must never give a blank: that is what keeps a one-pixel line from vanishing.
constexpr bool every_lit_pattern_shows() {
    for (size_t pattern = 1; pattern < ascii_glyphs.size(); ++pattern) {
        if (ascii_glyphs[pattern] == ' ') {
            return false;
        }
    }
    return true;
}
static_assert(every_lit_pattern_shows());

// The palette index most of the counted pixels have; the lower index on a tie.
int most_common(const uint16_t* counts) {
    // Without a branch: which entry wins changes from cell to cell, so a branch on it is
    // mispredicted often; without one a still picture is sampled about a seventh faster.
    int best = 0;
    uint16_t best_count = counts[0];
    for (int index = 1; index < palette_size; ++index) {
        const bool more = counts[index] > best_count;
        best = more ? index : best;
        best_count = more ? counts[index] : best_count;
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

// For each of pixels pixel rows (or columns), the first and last of cells rows (or columns) of
// cells that read it, where dot d reads begin[d] to end[d] and a cell has dots_a_cell dots that
// way: more than one where neighbouring dots share a pixel.
void cells_reading(const std::vector<int>& begin, const std::vector<int>& end, int dots_a_cell,
                   int cells, size_t pixels, std::vector<int>& first, std::vector<int>& last) {
    first.assign(pixels, cells - 1);
    last.assign(pixels, 0);
    for (size_t dot = 0; dot < begin.size(); ++dot) {
        const int cell = static_cast<int>(dot) / dots_a_cell;
        for (int pixel = begin[dot]; pixel < end[dot]; ++pixel) {
            first[static_cast<size_t>(pixel)] = std::min(first[static_cast<size_t>(pixel)], cell);
            last[static_cast<size_t>(pixel)] = std::max(last[static_cast<size_t>(pixel)], cell);
        }
    }
}

// The top bit of each byte of eight that is not 0 (and nothing else): (b & 0x7F) + 0x7F sets
// the top bit for any b with a low bit set, and b itself for one with the top bit.
uint64_t bytes_not_zero(uint64_t eight) {
    constexpr uint64_t low_bits = 0x7F7F7F7F7F7F7F7Full;
    return (((eight & low_bits) + low_bits) | eight) & ~low_bits;
}

// Which of the eight bytes, in memory order, holds the lowest bit set in mask.
int byte_of_lowest_bit(uint64_t mask) {
    const int byte = std::countr_zero(mask) / 8;
    return std::endian::native == std::endian::little ? byte : 7 - byte;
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

CellSampler::CellSampler(CellStyle style, ColourDepth depth, int max_colours)
    : style_(style), depth_(depth), max_colours_(max_colours) {}

void CellSampler::set_layout(const Layout& layout) {
    layout_ = layout;
    prepared_height_ = -1;
}

void CellSampler::sample(const Picture& picture, std::vector<TerminalCell>& cells) {
    cells.resize(static_cast<size_t>(layout_.columns) * static_cast<size_t>(layout_.rows));
    every_cell_.assign(static_cast<size_t>(layout_.rows), Span{0, layout_.columns - 1});
    sample_cells(picture, every_cell_, cells);
}

void CellSampler::mark_cells_reached(const Picture& picture, const PictureChanges& changes,
                                     std::vector<Span>& spans) {
    if (changes.whole || picture.pixels == nullptr || picture.height <= 0) {
        std::fill(spans.begin(), spans.end(), Span{0, layout_.columns - 1});
        return;
    }
    prepare_dots(picture.height);
    const int text_rows = picture.text != nullptr && picture.cell_height > 0
                              ? std::min(picture.text_rows, max_text_rows)
                              : 0;
    for (int i = 0; i < changes.count; ++i) {
        const PixelRect& rect = changes.rects[static_cast<size_t>(i)];
        const int top = std::clamp(rect.y, 0, picture.height - 1);
        const int bottom = std::clamp(rect.y + rect.height - 1, 0, picture.height - 1);
        const int left = std::clamp(rect.x, 0, screen_width - 1);
        const int right = std::clamp(rect.x + rect.width - 1, 0, screen_width - 1);
        const int first = layout_.left + first_cell_of_pixel_column_[static_cast<size_t>(left)];
        const int last = layout_.left + last_cell_of_pixel_column_[static_cast<size_t>(right)];
        for (int cell_row = first_cell_row_of_pixel_row_[static_cast<size_t>(top)];
             cell_row <= last_cell_row_of_pixel_row_[static_cast<size_t>(bottom)]; ++cell_row) {
            spans[static_cast<size_t>(layout_.top + cell_row)].take(first, last);
        }
        for (int text_row = top / std::max(picture.cell_height, 1);
             text_row < text_rows && text_row <= bottom / picture.cell_height; ++text_row) {
            spans[static_cast<size_t>(terminal_row_of_text_row(text_row, picture.text_rows))].take(
                0, layout_.columns - 1);
        }
    }
}

void CellSampler::sample_cells(const Picture& picture, const std::vector<Span>& spans,
                               std::vector<TerminalCell>& cells) {
    const size_t columns = static_cast<size_t>(layout_.columns);
    for (size_t row = 0; row < static_cast<size_t>(layout_.rows); ++row) {
        const Span& span = spans[row];
        if (!span.empty()) {
            std::fill(cells.begin() + static_cast<std::ptrdiff_t>(row * columns + span.first),
                      cells.begin() + static_cast<std::ptrdiff_t>(row * columns + span.last + 1),
                      TerminalCell{});
        }
    }
    if (picture.pixels == nullptr || picture.height <= 0) {
        return;
    }
    prepare_dots(picture.height);
    read_palette(picture);
    find_text(picture);
    const int sub_columns = shape_of(style_).sub_columns;
    for (int cell_row = 0; cell_row < layout_.height; ++cell_row) {
        const Span& span = spans[static_cast<size_t>(layout_.top + cell_row)];
        AreaCells area{std::max(span.first - layout_.left, 0),
                       std::min(span.last - layout_.left, layout_.width - 1), 0, 0};
        if (area.first > area.last) {
            continue;
        }
        area.first_pixel = x_begin_[static_cast<size_t>(area.first * sub_columns)];
        area.end_pixel = x_end_[static_cast<size_t>(area.last * sub_columns + sub_columns - 1)];
        gather_dots(picture, cell_row, area);
        make_cells(
            cells.data() + static_cast<size_t>(layout_.top + cell_row) * columns + layout_.left,
            area);
    }
    lay_text(picture, spans, cells);
}

void CellSampler::prepare_dots(int picture_height) {
    if (prepared_height_ == picture_height) {
        return;
    }
    prepared_height_ = picture_height;
    const CellShape& shape = shape_of(style_);
    dots_across_ = layout_.width * shape.sub_columns;
    dots_down_ = layout_.height * shape.sub_rows;
    split(screen_width, dots_across_, x_begin_, x_end_);
    split(std::max(picture_height, 1), dots_down_, y_begin_, y_end_);
    cell_of_dot_column_.resize(static_cast<size_t>(dots_across_));
    sub_column_of_dot_.resize(static_cast<size_t>(dots_across_));
    dot_of_pixel_column_.resize(screen_width);
    for (int dot = 0; dot < dots_across_; ++dot) {
        cell_of_dot_column_[static_cast<size_t>(dot)] = dot / shape.sub_columns;
        sub_column_of_dot_[static_cast<size_t>(dot)] =
            static_cast<uint8_t>(dot % shape.sub_columns);
        for (int x = x_begin_[static_cast<size_t>(dot)]; x < x_end_[static_cast<size_t>(dot)];
             ++x) {
            dot_of_pixel_column_[static_cast<size_t>(x)] = static_cast<size_t>(dot);
        }
    }
    cells_reading(y_begin_, y_end_, shape.sub_rows, layout_.height,
                  static_cast<size_t>(std::max(picture_height, 1)), first_cell_row_of_pixel_row_,
                  last_cell_row_of_pixel_row_);
    cells_reading(x_begin_, x_end_, shape.sub_columns, layout_.width, screen_width,
                  first_cell_of_pixel_column_, last_cell_of_pixel_column_);
    bits_.assign(static_cast<size_t>(layout_.width), 0);
    counts_.assign(static_cast<size_t>(layout_.width) * shape.colour_groups * palette_size, 0);
}

void CellSampler::read_palette(const Picture& picture) {
    // A pixel is lit when its entry shows something other than the background, so a scene
    // whose entries were blackened disappears as it does on the monitor.
    for (int index = 0; index < palette_size; ++index) {
        const Rgb& colour = picture.colours[static_cast<size_t>(index)];
        lit_[index] = index != 0 && colour != picture.colours[0];
        keys_[index] = colour_key_for(depth_, max_colours_, colour.red, colour.green, colour.blue);
    }
}

void CellSampler::find_text(const Picture& picture) {
    text_rows_ = picture.text != nullptr && picture.cell_height > 0 ? picture.text_rows : 0;
    std::memset(text_in_column_, 0, sizeof text_in_column_);
    std::memset(text_in_row_, 0, sizeof text_in_row_);
    for (int row = 0; row < text_rows_ && row < max_text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            if (picture.text[row * text_columns + column].character != 0) {
                text_in_column_[row][column] = true;
                text_in_row_[row] = true;
            }
        }
    }
}

// The dot bits and colour counts of one row of cells, from every pixel row under it.
void CellSampler::gather_dots(const Picture& picture, int cell_row, const AreaCells& cells) {
    // Only the cells of the last row that had dots have counts to clear: most of a wireframe's
    // cells have none, and clearing every count of every row costs more than the dots do.
    const size_t counts_a_cell = static_cast<size_t>(shape_of(style_).colour_groups) * palette_size;
    for (size_t cell = 0; cell < bits_.size(); ++cell) {
        if (bits_[cell] != 0) {
            bits_[cell] = 0;
            std::fill_n(counts_.begin() + static_cast<std::ptrdiff_t>(cell * counts_a_cell),
                        counts_a_cell, uint16_t{0});
        }
    }
    const int sub_rows = shape_of(style_).sub_rows;
    for (int sub_row = 0; sub_row < sub_rows; ++sub_row) {
        const size_t dot_row = static_cast<size_t>(cell_row * sub_rows + sub_row);
        for (int y = y_begin_[dot_row]; y < y_end_[dot_row] && y < picture.height; ++y) {
            const int text_row = text_rows_ > 0 ? y / picture.cell_height : max_text_rows;
            const bool* masked =
                text_row < text_rows_ && text_row < max_text_rows && text_in_row_[text_row]
                    ? text_in_column_[text_row]
                    : nullptr;
            mark_lit_pixels(picture.pixels + static_cast<size_t>(y) * screen_width, masked, sub_row,
                            cells);
        }
    }
}

// Marks the dots of one pixel row's lit pixels, except those under text (masked by text
// column, nullptr when the row has no text).
void CellSampler::mark_lit_pixels(const uint8_t* pixels, const bool* masked, int sub_row,
                                  const AreaCells& cells) {
    const CellShape& shape = shape_of(style_);
    const int groups = shape.colour_groups;
    const int group = groups == 1 ? 0 : sub_row;
    const uint8_t bit_of_sub_column[2] = {shape.dot_bit[0][sub_row], shape.dot_bit[1][sub_row]};
    // Kept in locals: the dot bits are bytes, which may alias any member as far as the
    // compiler knows, so members would be read again after every lit pixel.
    bool lit[palette_size];
    std::memcpy(lit, lit_, sizeof lit);
    const int* cell_of_dot = cell_of_dot_column_.data();
    const uint8_t* sub_column_of_dot = sub_column_of_dot_.data();
    uint8_t* bits = bits_.data();
    // This row's group of counts in each cell's, and the distance from a cell's to the next.
    uint16_t* counts = counts_.data() + group * palette_size;
    const int counts_a_cell = groups * palette_size;
    auto mark = [&](size_t dot, int index) {
        const int cell = cell_of_dot[dot];
        bits[cell] |= bit_of_sub_column[sub_column_of_dot[dot]];
        ++counts[cell * counts_a_cell + index];
    };
    if (dots_across_ <= screen_width) {
        // Each pixel falls in one dot. Most of a wireframe is background (entry 0, never lit),
        // so eight pixels of it are passed over at a time, and of the rest only the pixels
        // that are not 0 are looked at.
        const size_t* dot_of_pixel_column = dot_of_pixel_column_.data();
        auto look_at = [&](int at) {
            const int index = pixels[at] & (palette_size - 1);
            if (lit[index] && (masked == nullptr || !masked[at >> 3])) {
                mark(dot_of_pixel_column[at], index);
            }
        };
        int x = cells.first_pixel;
        for (; x + 8 <= cells.end_pixel; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, pixels + x, sizeof eight);
            for (uint64_t others = bytes_not_zero(eight); others != 0; others &= others - 1) {
                look_at(x + byte_of_lowest_bit(others));
            }
        }
        for (; x < cells.end_pixel; ++x) {
            look_at(x);
        }
        return;
    }
    // More dots than pixels: neighbouring dots share a pixel.
    const size_t sub_columns = static_cast<size_t>(shape.sub_columns);
    for (size_t dot = static_cast<size_t>(cells.first) * sub_columns;
         dot < static_cast<size_t>(cells.last + 1) * sub_columns; ++dot) {
        for (int x = x_begin_[dot]; x < x_end_[dot]; ++x) {
            const int index = pixels[x] & (palette_size - 1);
            if (lit[index] && (masked == nullptr || !masked[x >> 3])) {
                mark(dot, index);
            }
        }
    }
}

// The area's cells of one row, from the dots gathered for it.
void CellSampler::make_cells(TerminalCell* row, const AreaCells& cells) const {
    const int groups = shape_of(style_).colour_groups;
    for (int cell = cells.first; cell <= cells.last; ++cell) {
        const uint8_t bits = bits_[static_cast<size_t>(cell)];
        if (bits == 0) {
            continue;
        }
        const uint16_t* counts = counts_.data() + static_cast<size_t>(cell * groups) * palette_size;
        TerminalCell& target = row[cell];
        if (style_ == CellStyle::braille) {
            target.glyph = braille_base + bits;
            target.foreground = keys_[most_common(counts)];
            continue;
        }
        if (style_ == CellStyle::ascii) {
            target.glyph = static_cast<unsigned char>(ascii_glyphs[bits]);
            target.foreground = keys_[most_common(counts)];
            continue;
        }
        const ColourKey upper = keys_[most_common(counts)];
        const ColourKey lower = keys_[most_common(counts + palette_size)];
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

int CellSampler::terminal_row_of_text_row(int text_row, int text_rows) const {
    return layout_.top + text_row * layout_.height / text_rows;
}

// The text: each run of characters starts where its first character falls in the area and
// goes on one column a character, cut at the terminal's edge. Onto every row with a span: its
// text is laid again in whole, the same wherever the span left the cells as they were.
void CellSampler::lay_text(const Picture& picture, const std::vector<Span>& spans,
                           std::vector<TerminalCell>& cells) const {
    const Layout& area = layout_;
    for (int row = 0; row < text_rows_ && row < max_text_rows; ++row) {
        const int terminal_row = terminal_row_of_text_row(row, text_rows_);
        if (!text_in_row_[row] || spans[static_cast<size_t>(terminal_row)].empty()) {
            continue;
        }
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
                    character == ' ' ? default_colour : keys_[text.colour & (palette_size - 1)];
                target.background = default_colour;
            }
            ++terminal_column;
        }
    }
}

}  // namespace platform::terminal
