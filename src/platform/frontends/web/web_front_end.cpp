#include "platform/frontends/web/web_front_end.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/frontends/web/dom_keys.h"
#include "platform/host.h"
#include "platform/present_pacing.h"

// The page's side (web/library_page.js).
extern "C" {
// How the page scales the picture: 0 nearest, 1 sharp, 2 smooth.
void page_open(int scale);
void page_enter_graphics(int width, int height);
void page_leave_graphics();
// The whole picture as RGBA, and the rectangles of it (x, y, width, height each) to show anew.
void page_show(const uint32_t* rgba, int width, int height, const int32_t* rectangles, int count);
// The oldest keydown event the page holds, its code and key written NUL-ended into the
// buffers: its modifiers + 1, or 0 when the page holds none.
int page_take_key(char* code, char* key, int capacity);
// Whether the page is hidden (a tab in the background, say), when the browser gives it no
// animation frames.
int page_hidden();
// Sleeps (the browser runs meanwhile) until the first animation frame whose time is at least
// not_before: 1, or 0 when the page was hidden first and no frame will come.
int page_wait_for_frame(double not_before_milliseconds);
// That frame's time, in the milliseconds of the monotonic clock.
double page_frame_milliseconds();
// Sleeps until the page holds a key event.
void page_wait_for_key();
void page_beep();
}

namespace platform {

namespace {

constexpr int64_t nanoseconds_per_millisecond = 1'000'000;
constexpr int key_name_capacity = 64;

int scale_number(ScaleMode scale) {
    switch (scale) {
        case ScaleMode::nearest:
            return 0;
        case ScaleMode::sharp:
            return 1;
        case ScaleMode::smooth:
            return 2;
    }
    return 0;
}

// The colour as canvas pixels keep it: red, green, blue and alpha bytes in that order.
constexpr uint32_t rgba(Rgb colour) {
    return 0xFF000000u | uint32_t{colour.blue} << 16 | uint32_t{colour.green} << 8 | colour.red;
}

class WebFrontEnd final : public FrontEnd {
  public:
    bool open(const Options& options, std::string&) override {
        pacing_.emplace(options.fps);
        pacing_->try_display_retrace();
        page_open(scale_number(options.scale));
        return true;
    }

    void enter_graphics(const Picture& picture) override {
        width_ = picture.width;
        height_ = picture.height;
        rgba_.assign(static_cast<size_t>(width_) * height_, rgba(Rgb{0, 0, 0}));
        whole_next_ = true;
        page_enter_graphics(width_, height_);
    }

    void leave_graphics() override { page_leave_graphics(); }

    void show(const Picture& picture) override {
        if (picture.width != width_ || picture.height != height_) {
            enter_graphics(picture);
        }
        std::array<int32_t, PictureChanges::max_rects * 4> rectangles{};
        int count = 0;
        auto add = [&](const PixelRect& rect) {
            convert(picture, rect);
            rectangles[count * 4] = rect.x;
            rectangles[count * 4 + 1] = rect.y;
            rectangles[count * 4 + 2] = rect.width;
            rectangles[count * 4 + 3] = rect.height;
            ++count;
        };
        if (whole_next_ || picture.changes.whole) {
            add(PixelRect{0, 0, width_, height_});
            whole_next_ = false;
        } else {
            for (int i = 0; i < picture.changes.count; ++i) {
                add(picture.changes.rects[i]);
            }
        }
        page_show(rgba_.data(), width_, height_, rectangles.data(), count);
    }

    bool wait_for_retrace() override {
        const bool hidden = page_hidden() != 0;
        pacing_->suspend_display_retrace(hidden);
        const int64_t deadline = pacing_->deadline(host::monotonic_nanoseconds());
        if (pacing_->using_display_retrace() && !hidden) {
            if (page_wait_for_frame(static_cast<double>(deadline) / nanoseconds_per_millisecond)) {
                // A verdict against the animation frames leaves the timer pacing from now on.
                pacing_->presented(
                    static_cast<int64_t>(page_frame_milliseconds() * nanoseconds_per_millisecond));
            }
            return true;
        }
        host::sleep_until(deadline);
        return true;
    }

    void poll_keys(KeyboardBuffer& keyboard, KeyPoll) override {
        char code[key_name_capacity];
        char key[key_name_capacity];
        for (int held = page_take_key(code, key, key_name_capacity); held != 0;
             held = page_take_key(code, key, key_name_capacity)) {
            const uint16_t bios_code =
                web::bios_code_for_dom_key(code, key, static_cast<unsigned>(held - 1));
            if (bios_code != 0) {
                // A key typed into a full buffer is lost, as on the PC.
                keyboard.push(bios_code);
            }
        }
    }

    bool wait_for_key(KeyboardBuffer& keyboard) override {
        for (;;) {
            poll_keys(keyboard, KeyPoll::key_wait);
            if (keyboard.code_waiting()) {
                return true;
            }
            page_wait_for_key();
        }
    }

    bool write_console(int file_descriptor, const char* text) override {
        // The console's bell is the page's tone; the character stays in the text.
        if (std::strchr(text, '\a') != nullptr) {
            page_beep();
        }
        return host::write_console(file_descriptor, text);
    }

  private:
    // The rectangle's pixels through the picture's colours as they are now, into rgba_.
    void convert(const Picture& picture, const PixelRect& rect) {
        std::array<uint32_t, palette_size> shown{};
        for (int index = 0; index < palette_size; ++index) {
            shown[index] = rgba(picture.colours[index]);
        }
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const uint8_t* source = picture.pixels + static_cast<size_t>(y) * width_;
            uint32_t* target = rgba_.data() + static_cast<size_t>(y) * width_;
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                // The mask keeps a stray byte inside the palette.
                target[x] = shown[source[x] & (palette_size - 1)];
            }
        }
    }

    std::optional<PresentPacing> pacing_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> rgba_;
    bool whole_next_ = true;
};

}  // namespace

std::unique_ptr<FrontEnd> make_web_front_end() {
    return std::make_unique<WebFrontEnd>();
}

}  // namespace platform
