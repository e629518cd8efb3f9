// What a front-end and the observers of shown pictures see of the adapter: the framebuffer seen
// through the palette, with a serial number and the regions that changed since the picture shown
// before it.
//
// The change regions are what lets every consumer pay for what moved rather than for the whole
// screen: the window converts and sends only those rectangles, the terminal compares only those
// rows, and the GIF recorder stores only those pixels. They are row bands, each as wide as what
// changed inside it: one bounding box round a turning wireframe would cover most of the screen.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int palette_size = 16;
inline constexpr int text_columns = 80;

// 8-bit red, green and blue, as the monitor shows a palette entry.
struct Rgb {
    uint8_t red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One cell of text written in graphics mode. character 0 means no text in that cell.
struct TextCell {
    char character;
    uint8_t colour;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

// A rectangle of picture pixels, (x, y) its top left corner.
struct PixelRect {
    int x, y, width, height;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The parts of a picture that may differ from the picture shown before it. Either the whole
// picture, or up to max_rects rectangles that do not overlap, ordered from the top; nothing at
// all when the picture is the same as the last one.
struct PictureChanges {
    // Enough for the busiest scenes to stay tight; past it the closest neighbours are merged.
    static constexpr int max_rects = 32;

    bool whole = false;
    int count = 0;
    std::array<PixelRect, max_rects> rects{};

    bool none() const { return !whole && count == 0; }

    // Called by a consumer that skipped the picture these changes came with (a busy terminal,
    // a recorder between two frames it takes): adds them to what it has still to catch up with.
    void add(const PictureChanges& later, int width, int height);

    // Called by whoever builds a list: puts a rectangle in, merging past the cap.
    void include(const PixelRect& rect);
};

// What a front-end shows: valid until the next adapter operation. In text mode there is nothing
// to show: height, text_rows and cell_height are 0.
struct Picture {
    int16_t mode;           // 18, 16, 6, or text mode (3) when no graphics mode is set
    int width;              // 640 in every mode
    int height;             // 480, 350 or 200; 0 in text mode
    const uint8_t* pixels;  // width x height palette indices, row by row from the top
    std::array<Rgb, palette_size> colours;  // each entry as the monitor shows it now
    int text_rows;                          // rows of the text grid in this mode
    int cell_height;                        // font cell height in pixels (cells are 8 wide)
    const TextCell* text;                   // text_rows x text_columns cells, row by row
    // Grows whenever anything in the picture may have changed (pixels, palette or text).
    uint64_t serial;
    // Since the picture shown before this one.
    PictureChanges changes;
};

}  // namespace platform
