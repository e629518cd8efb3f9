// The emulated graphics adapter. See adapter.h for what each operation promises.
#include "platform/adapter.h"

#include <algorithm>

#include "platform/font_data.h"

namespace platform {

namespace {

// The palette colour value of 6-bit red, green and blue levels.
constexpr uint32_t colour_value(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}

// The colours 16-colour modes start with: the EGA's and VGA's standard sixteen. Entry 6 is brown,
// not dark yellow, because the monitor halves its green, as the PC's always did.
constexpr std::array<uint32_t, palette_size> standard_palette = {
    colour_value(0x00, 0x00, 0x00), colour_value(0x00, 0x00, 0x2A), colour_value(0x00, 0x2A, 0x00),
    colour_value(0x00, 0x2A, 0x2A), colour_value(0x2A, 0x00, 0x00), colour_value(0x2A, 0x00, 0x2A),
    colour_value(0x2A, 0x15, 0x00), colour_value(0x2A, 0x2A, 0x2A), colour_value(0x15, 0x15, 0x15),
    colour_value(0x15, 0x15, 0x3F), colour_value(0x15, 0x3F, 0x15), colour_value(0x15, 0x3F, 0x3F),
    colour_value(0x3F, 0x15, 0x15), colour_value(0x3F, 0x15, 0x3F), colour_value(0x3F, 0x3F, 0x15),
    colour_value(0x3F, 0x3F, 0x3F),
};

constexpr uint32_t level_bits = 0x003F3F3F;
constexpr uint32_t white = colour_value(0x3F, 0x3F, 0x3F);

struct ModeShape {
    int16_t mode;
    int16_t height;
    int16_t text_rows;
    int16_t colours;
    int16_t bits_per_pixel;
    int16_t video_pages;
};

// The graphics modes and what the video configuration record says of each.
constexpr ModeShape mode_shapes[] = {
    {mode_640x480x16, 480, 30, 16, 4, 1},
    {mode_640x350x16, 350, 25, 16, 4, 2},
    {mode_640x200x2, 200, 25, 2, 1, 1},
};

const ModeShape* find_mode(int16_t mode) {
    for (const ModeShape& shape : mode_shapes) {
        if (shape.mode == mode) {
            return &shape;
        }
    }
    return nullptr;
}

// Each adapter drives its own class of monitor and can show only the modes that monitor can.
bool can_show(AdapterKind monitor, int16_t mode) {
    switch (monitor) {
        case AdapterKind::vga:
            return mode == mode_640x480x16 || mode == mode_640x350x16 || mode == mode_640x200x2;
        case AdapterKind::ega:
            return mode == mode_640x350x16 || mode == mode_640x200x2;
        case AdapterKind::cga:
            return mode == mode_640x200x2;
        case AdapterKind::mono:
            return false;
    }
    return false;
}

uint8_t widen(uint32_t level) {
    return static_cast<uint8_t>((level * 255 + 31) / 63);
}

const uint8_t* glyph_rows(int cell_height, unsigned char character) {
    if (character < font::first_character || character > font::last_character) {
        return nullptr;
    }
    const int index = character - font::first_character;
    switch (cell_height) {
        case 16:
            return font::glyphs_8x16[index];
        case 14:
            return font::glyphs_8x14[index];
        default:
            return font::glyphs_8x8[index];
    }
}

}  // namespace

Adapter::Adapter(AdapterKind monitor) : monitor_(monitor) {
    reset(text_mode, 0, palette_size);
}

void Adapter::reset(int16_t mode, int height, int colours) {
    mode_ = mode;
    height_ = height;
    colours_ = colours;
    if (colours == 2) {
        palette_.fill(0);
        palette_[1] = white;
    } else {
        palette_ = standard_palette;
    }
    draw_colour_ = static_cast<uint8_t>(colours - 1);
    text_colour_ = static_cast<uint8_t>(colours - 1);
    pen_x_ = 0;
    pen_y_ = 0;
    text_row_ = 0;
    text_column_ = 0;
    framebuffer_.fill(0);
    text_.fill(TextCell{0, 0});
    forget_drawn();
    whole_changed_ = true;
    ++serial_;
}

void Adapter::query(DisplayConfig& config) const {
    const ModeShape* shape = find_mode(mode_);
    if (shape != nullptr) {
        config.pixels_across = screen_width;
        config.pixels_down = shape->height;
        config.text_columns = text_columns;
        config.text_rows = shape->text_rows;
        config.colours = shape->colours;
        config.bits_per_pixel = shape->bits_per_pixel;
        config.video_pages = shape->video_pages;
    } else {
        // 80 x 25 colour text: no pixels, eight pages.
        config.pixels_across = 0;
        config.pixels_down = 0;
        config.text_columns = text_columns;
        config.text_rows = 25;
        config.colours = 16;
        config.bits_per_pixel = 0;
        config.video_pages = 8;
    }
    config.mode = mode_;
    switch (monitor_) {
        case AdapterKind::vga:
            config.adapter = adapter_vga;
            config.monitor = monitor_analog_colour;
            config.adapter_memory = 256;
            break;
        case AdapterKind::ega:
            config.adapter = adapter_ega;
            config.monitor = monitor_enhanced_colour;
            config.adapter_memory = 256;
            break;
        case AdapterKind::cga:
            config.adapter = adapter_cga;
            config.monitor = monitor_colour;
            config.adapter_memory = 16;
            break;
        case AdapterKind::mono:
            config.adapter = adapter_mda;
            config.monitor = monitor_mono;
            config.adapter_memory = 4;
            break;
    }
}

bool Adapter::select_mode(int16_t mode) {
    if (mode == text_mode) {
        reset(text_mode, 0, palette_size);
        return true;
    }
    const ModeShape* shape = find_mode(mode);
    if (shape == nullptr || !can_show(monitor_, mode)) {
        return false;
    }
    reset(mode, shape->height, shape->colours);
    return true;
}

void Adapter::set_palette(int16_t index, uint32_t colour) {
    if (index < 0 || index >= colours_) {
        return;
    }
    const uint32_t value = colour & level_bits;
    if (value != palette_[index]) {
        if (index == 0) {
            // The background shows everywhere nothing is drawn.
            whole_changed_ = true;
        } else {
            const uint16_t entry = static_cast<uint16_t>(1u << index);
            for (int band = 0; band < change_bands; ++band) {
                if ((entries_in_band_[band] & entry) != 0) {
                    changed_[band].take(drawn_[band].low, drawn_[band].high);
                }
            }
        }
    }
    palette_[index] = value;
    ++serial_;
}

uint8_t Adapter::clamp_index(int16_t index) const {
    const int highest = colours_ - 1;
    if (index < 0 || index > highest) {
        return static_cast<uint8_t>(highest);
    }
    return static_cast<uint8_t>(index);
}

void Adapter::set_draw_colour(int16_t index) {
    draw_colour_ = clamp_index(index);
}

void Adapter::move_to(int16_t x, int16_t y) {
    pen_x_ = x;
    pen_y_ = y;
}

void Adapter::line_to(int16_t x, int16_t y) {
    if (graphics()) {
        const DrawnSegment drawn = rasterise_line(framebuffer_.data(), screen_width, height_,
                                                  pen_x_, pen_y_, x, y, draw_colour_);
        if (drawn.any && tracking_changes_) {
            mark_line(drawn, draw_colour_);
        }
        ++serial_;
    }
    pen_x_ = x;
    pen_y_ = y;
}

void Adapter::set_text_cursor(int16_t row, int16_t column) {
    text_row_ = std::max<int>(row, 1) - 1;
    text_column_ = std::clamp<int>(column, 1, text_columns) - 1;
}

void Adapter::set_text_colour(int16_t index) {
    text_colour_ = clamp_index(index);
}

int Adapter::text_rows() const {
    const ModeShape* shape = find_mode(mode_);
    return shape != nullptr ? shape->text_rows : 0;
}

int Adapter::cell_height() const {
    return graphics() ? height_ / text_rows() : 0;
}

void Adapter::write_character(unsigned char character) {
    if (text_row_ >= text_rows()) {
        return;  // below the last row: the text is lost, nothing scrolls
    }
    const int height = cell_height();
    const uint8_t* rows = glyph_rows(height, character);
    uint8_t* cell = framebuffer_.data() + text_row_ * height * screen_width + text_column_ * 8;
    for (int y = 0; y < height; ++y) {
        const unsigned bits = rows != nullptr ? rows[y] : 0;
        for (int x = 0; x < cell_width; ++x) {
            cell[y * screen_width + x] = (bits & (0x80u >> x)) != 0 ? text_colour_ : 0;
        }
    }
    mark_area(text_column_ * cell_width, text_row_ * height, cell_width, height, text_colour_);
    // A character the font lacks shows as a blank, so the text layer says blank too.
    const char shown = rows != nullptr ? static_cast<char>(character) : ' ';
    text_[text_row_ * text_columns + text_column_] = TextCell{shown, text_colour_};
    if (++text_column_ == text_columns) {
        text_column_ = 0;
        ++text_row_;
    }
}

void Adapter::write_text(const char* text) {
    if (!graphics() || text == nullptr) {
        return;
    }
    for (const char* next = text; *next != '\0'; ++next) {
        write_character(static_cast<unsigned char>(*next));
    }
    ++serial_;
}

void Adapter::clear() {
    framebuffer_.fill(0);
    text_.fill(TextCell{0, 0});
    forget_drawn();
    whole_changed_ = true;
    ++serial_;
}

void Adapter::forget_drawn() {
    drawn_.fill(Span{});
    entries_in_band_.fill(0);
    changed_.fill(Span{});
}

void Adapter::mark_line(const DrawnSegment& drawn, uint8_t colour) {
    // Every pixel set lies within one row or column of the straight line between the two ends
    // (the walk rounds to the nearest, and the ends are themselves rounded), so each band takes
    // the columns that line crosses over its rows and a row and a half beyond them each way
    // (which, on a line that is mostly across, is many columns), widened by two.
    int top_x = drawn.first_x, top_y = drawn.first_y;
    int bottom_x = drawn.last_x, bottom_y = drawn.last_y;
    if (top_y > bottom_y) {
        std::swap(top_x, bottom_x);
        std::swap(top_y, bottom_y);
    }
    constexpr int margin = 2;
    const uint16_t entry = static_cast<uint16_t>(1u << colour);
    const int first_band = top_y / change_band_rows;
    const int last_band = bottom_y / change_band_rows;
    if (first_band == last_band) {
        // All in one band, as most short lines are: the ends say it all.
        changed_[first_band].take(std::min(top_x, bottom_x) - margin,
                                  std::max(top_x, bottom_x) + margin);
        entries_in_band_[first_band] |= entry;
        return;
    }
    const int rise = bottom_y - top_y;
    // Columns moved a half row, in 1/65536 of a pixel: one division a line, none a band.
    const int64_t run_per_half_row = (int64_t{bottom_x - top_x} << 16) / (2 * rise);
    for (int band = first_band; band <= last_band; ++band) {
        const int first_half_rows = std::max(0, 2 * (band * change_band_rows - top_y) - 3);
        const int last_half_rows =
            std::min(2 * rise, 2 * (band * change_band_rows + change_band_rows - 1 - top_y) + 3);
        int from = top_x + static_cast<int>((first_half_rows * run_per_half_row) >> 16);
        int to = top_x + static_cast<int>((last_half_rows * run_per_half_row) >> 16);
        if (from > to) {
            std::swap(from, to);
        }
        changed_[band].take(from - margin, to + margin);
        entries_in_band_[band] |= entry;
    }
}

void Adapter::mark_area(int x, int y, int width, int height, uint8_t colour) {
    if (!tracking_changes_) {
        return;
    }
    for (int band = y / change_band_rows; band <= (y + height - 1) / change_band_rows; ++band) {
        changed_[band].take(x, x + width - 1);
        entries_in_band_[band] |= static_cast<uint16_t>(1u << colour);
    }
}

void Adapter::mark_shown() {
    whole_changed_ = false;
    for (int band = 0; band < change_bands; ++band) {
        if (changed_[band].low <= changed_[band].high) {
            drawn_[band].take(std::max(changed_[band].low, 0),
                              std::min(changed_[band].high, screen_width - 1));
        }
    }
    changed_.fill(Span{});
}

Rgb Adapter::shown_colour(uint32_t colour) const {
    uint32_t red = colour & 0x3F;
    uint32_t green = colour >> 8 & 0x3F;
    uint32_t blue = colour >> 16 & 0x3F;
    if (monitor_ == AdapterKind::ega) {
        // The enhanced colour monitor has two signal lines a colour: four levels of each.
        red = (red >> 4) * 21;
        green = (green >> 4) * 21;
        blue = (blue >> 4) * 21;
    }
    return Rgb{widen(red), widen(green), widen(blue)};
}

Picture Adapter::picture() const {
    Picture picture{};
    picture.mode = mode_;
    picture.width = screen_width;
    picture.height = height_;
    picture.pixels = framebuffer_.data();
    for (int index = 0; index < palette_size; ++index) {
        picture.colours[index] = shown_colour(palette_[index]);
    }
    if (monitor_ == AdapterKind::cga && mode_ == mode_640x200x2) {
        // The colour adapter's two-colour mode always has a black background.
        picture.colours[0] = Rgb{0, 0, 0};
    }
    picture.text_rows = text_rows();
    picture.cell_height = cell_height();
    picture.text = text_.data();
    picture.serial = serial_;
    PictureChanges& changes = picture.changes;
    changes.whole = whole_changed_ || !tracking_changes_;
    if (!changes.whole && graphics()) {
        for (int band = 0; band * change_band_rows < height_; ++band) {
            const int low = std::max(changed_[band].low, 0);
            const int high = std::min(changed_[band].high, screen_width - 1);
            if (low <= high) {
                const int top = band * change_band_rows;
                changes.include(
                    PixelRect{low, top, high - low + 1, std::min(change_band_rows, height_ - top)});
            }
        }
    }
    return picture;
}

}  // namespace platform
