// The emulated graphics adapter: one indexed framebuffer, a 16-entry palette, a pen and a text
// cursor, in video modes 18 (640 x 480, 16 colours), 16 (640 x 350, 16 colours) and
// 6 (640 x 200, 2 colours). The picture is the framebuffer seen through the palette at the moment
// it is shown, so a palette change recolours lines already drawn.
//
// Owned by the platform's services, which call it from the program's one thread; front-ends only
// read its picture().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/options.h"
#include "platform/picture.h"
#include "platform/services.h"

namespace platform {

inline constexpr int screen_width = 640;
inline constexpr int max_screen_height = 480;
inline constexpr int max_text_rows = 30;
// Text cells are this many pixels wide in every mode; their height is the font's.
inline constexpr int cell_width = 8;
// The mode the emulated PC starts in and gives back: 80 x 25 colour text.
inline constexpr int16_t text_mode = 3;
// What changed is kept for bands of this many rows: fine enough that the changes of a turning
// wireframe follow its lines, coarse enough that keeping them costs little a line drawn.
inline constexpr int change_band_rows = 16;
inline constexpr int change_bands = max_screen_height / change_band_rows;

// The part of a line that landed on the screen: nothing, or its first and last pixel.
struct DrawnSegment {
    bool any = false;
    int first_x = 0, first_y = 0, last_x = 0, last_y = 0;
};

class Adapter {
  public:
    // Starts in text mode, as the PC does, with a monitor of this kind attached.
    explicit Adapter(AdapterKind monitor);

    // The video configuration record for the current mode and this monitor.
    void query(DisplayConfig& config) const;
    // Sets a graphics mode with a cleared screen and the mode's default palette; false for a
    // mode this adapter and monitor cannot show. text_mode returns to the start-up state.
    bool select_mode(int16_t mode);
    int16_t mode() const { return mode_; }
    bool graphics() const { return mode_ != text_mode; }

    // An index outside the mode's entries is ignored; levels keep their low 6 bits.
    void set_palette(int16_t index, uint32_t colour);
    // An index above the mode's highest (negative ones count as above) uses the highest.
    void set_draw_colour(int16_t index);
    void move_to(int16_t x, int16_t y);
    // Draws from the pen to (x, y) with rasterise_line; the pen ends at (x, y).
    void line_to(int16_t x, int16_t y);
    // Row and column count from 1; smaller values mean 1, a column past the last means the last,
    // and text written at a row below the last is dropped.
    void set_text_cursor(int16_t row, int16_t column);
    // Clamped as set_draw_colour is.
    void set_text_colour(int16_t index);
    // Each character fills its whole cell and the cursor moves on; past the last column the
    // text goes on at the start of the next row, and below the last row it is dropped.
    void write_text(const char* text);
    // The framebuffer and the text to the background; pen and cursor stay where they are.
    void clear();

    // The picture now, with what changed since the last mark_shown().
    Picture picture() const;
    // Called by the machine when a picture has been shown: changes count from here on.
    void mark_shown();
    // Called by the machine when nothing that sees the pictures reads their changes (a headless
    // run): lines are then drawn without keeping track of them, and every picture says that it
    // changed whole.
    void set_change_tracking(bool on) {
        tracking_changes_ = on;
        whole_changed_ = true;
    }
    uint8_t pixel(int x, int y) const { return framebuffer_[y * screen_width + x]; }
    uint32_t palette_value(int index) const { return palette_[index]; }
    // The 8-bit colour a palette colour value shows as on this monitor.
    Rgb shown_colour(uint32_t colour) const;

  private:
    // The columns low to high of one band that changed, or nothing when low > high.
    struct Span {
        int low = screen_width;
        int high = -1;
        void take(int from, int to) {
            low = std::min(low, from);
            high = std::max(high, to);
        }
    };
    using BandSpans = std::array<Span, change_bands>;

    void reset(int16_t mode, int height, int colours);
    // Marks the pixels a line drawn in colour may have set, as changed and as that colour's.
    void mark_line(const DrawnSegment& drawn, uint8_t colour);
    void mark_area(int x, int y, int width, int height, uint8_t colour);
    void forget_drawn();
    uint8_t clamp_index(int16_t index) const;
    int text_rows() const;
    int cell_height() const;
    void write_character(unsigned char character);

    AdapterKind monitor_;
    int16_t mode_ = text_mode;
    int height_ = 0;
    int colours_ = 16;
    std::array<uint32_t, palette_size> palette_{};
    uint8_t draw_colour_ = 0;
    uint8_t text_colour_ = 0;
    int16_t pen_x_ = 0, pen_y_ = 0;
    int text_row_ = 0, text_column_ = 0;
    uint64_t serial_ = 0;
    // Since the last picture shown: everything, or these spans (which may run past the edges).
    bool tracking_changes_ = true;
    bool whole_changed_ = true;
    BandSpans changed_{};
    // Since the mode was set or the screen cleared, up to the last picture shown: where anything
    // was drawn in each band, and in which entries, so that changing an entry marks only the
    // bands that have pixels in it.
    BandSpans drawn_{};
    std::array<uint16_t, change_bands> entries_in_band_{};
    std::array<uint8_t, screen_width * max_screen_height> framebuffer_{};
    std::array<TextCell, text_columns * max_text_rows> text_{};
};

// Sets every pixel of the line from (x1, y1) to (x2, y2), both ends included, that lies inside a
// width x height buffer, to colour. The pixels set depend only on the two ends in this order,
// so drawing the same line again in another colour replaces exactly those pixels, and clipping
// never moves a pixel: the part inside is the same as on a buffer large enough for all of it.
// Returns the first and last pixel it set; every pixel it set lies within one pixel of the
// straight line between them.
DrawnSegment rasterise_line(uint8_t* pixels, int width, int height, int x1, int y1, int x2, int y2,
                            uint8_t colour);

}  // namespace platform
