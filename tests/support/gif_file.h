// Test support: animated GIF files decoded by giflib and composed frame by frame, as a browser
// shows them, so tests judge what a recording shows and how long, not how it was compressed.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct GifFrame {
    int delay_hundredths = 0;
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent_index = NO_TRANSPARENT_COLOR;
    bool local_colour_table = false;
    int left = 0, top = 0, width = 0, height = 0;
};

struct GifAnimation {
    int width = 0, height = 0;
    int global_colours = 0;  // entries of the global colour table, 0 for none
    bool loops_forever = false;
    std::vector<GifFrame> frames;
    // The whole screen once the last frame is drawn: RGB, row by row.
    std::vector<uint8_t> last_screen;

    int total_hundredths() const {
        int total = 0;
        for (const GifFrame& frame : frames) {
            total += frame.delay_hundredths;
        }
        return total;
    }
};

// Called by tests that read a recording. Decodes the whole file with DGifSlurp and draws each
// image over the screen left by those before it (a transparent pixel leaves what was there; the
// screen starts black), handing each frame and the screen it leaves (RGB, row by row) to
// each_frame. False, with the reason, when giflib cannot read the file, or an image lies outside
// the screen or uses a colour its table lacks.
using FrameVisitor = std::function<void(const GifFrame& frame, const std::vector<uint8_t>& screen)>;
inline bool read_gif(const std::string& path, GifAnimation& animation, std::string& error,
                     const FrameVisitor& each_frame = {}) {
    animation = GifAnimation{};
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        error = "cannot open " + path + ": " + GifErrorString(code);
        return false;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        error = "cannot decode " + path + ": " + GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return false;
    }
    animation.width = gif->SWidth;
    animation.height = gif->SHeight;
    animation.global_colours = gif->SColorMap != nullptr ? gif->SColorMap->ColorCount : 0;
    std::vector<uint8_t> screen(static_cast<size_t>(gif->SWidth) * gif->SHeight * 3, 0);
    bool sound = true;
    for (int i = 0; i < gif->ImageCount && sound; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
                e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
                animation.loops_forever = loop.ByteCount == 3 && loop.Bytes[0] == 1 &&
                                          loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
            }
        }
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        GifFrame frame;
        frame.delay_hundredths = control.DelayTime;
        frame.disposal = control.DisposalMode;
        frame.transparent_index = control.TransparentColor;
        const GifImageDesc& description = image.ImageDesc;
        frame.local_colour_table = description.ColorMap != nullptr;
        frame.left = description.Left;
        frame.top = description.Top;
        frame.width = description.Width;
        frame.height = description.Height;
        const ColorMapObject* colours =
            description.ColorMap != nullptr ? description.ColorMap : gif->SColorMap;
        if (colours == nullptr || frame.left + frame.width > gif->SWidth ||
            frame.top + frame.height > gif->SHeight) {
            error = path + ": image " + std::to_string(i) + " has no colours or lies outside";
            sound = false;
            break;
        }
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const int index = image.RasterBits[y * frame.width + x];
                if (index == frame.transparent_index) {
                    continue;
                }
                if (index >= colours->ColorCount) {
                    error = path + ": image " + std::to_string(i) + " uses a colour it lacks";
                    sound = false;
                    break;
                }
                uint8_t* pixel =
                    &screen[(static_cast<size_t>(frame.top + y) * gif->SWidth + frame.left + x) *
                            3];
                pixel[0] = colours->Colors[index].Red;
                pixel[1] = colours->Colors[index].Green;
                pixel[2] = colours->Colors[index].Blue;
            }
        }
        if (sound && each_frame) {
            each_frame(frame, screen);
        }
        animation.frames.push_back(frame);
    }
    animation.last_screen = std::move(screen);
    DGifCloseFile(gif, &code);
    return sound;
}

}  // namespace test_support
