#include "platform/frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontends/window/foreign_window.h"
#include "platform/frontends/window/keys.h"
#include "platform/frontends/window/picture.h"
#include "platform/host.h"
#include "platform/present_pacing.h"

namespace platform {

namespace {

using window::Area;
using window::Size;

constexpr int default_window_width = 960;
constexpr int default_window_height = 720;
// The longest a wait goes without looking at the signal flag, should the signal's wake-up
// reach another thread (SDL's or the GL driver's) rather than this one.
constexpr int64_t longest_sleep_nanoseconds = 20'000'000;
// How often a key wait looks for events. SDL's own event wait is not used: it wakes itself with
// a message sent to the window over a second connection, which can reach the server after the
// window is gone, and the X library then ends the process on the error.
constexpr int64_t event_poll_nanoseconds = 10'000'000;

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The desktop drivers for the desktops the environment names, in SDL's own order: only these
// are tried, so SDL neither falls back without a word on its drivers that show nothing
// ("offscreen", "dummy", "evdev") nor probes a desktop that nobody named.
std::string desktop_drivers() {
    std::string drivers = variable_set("DISPLAY") ? "x11" : "";
    if (variable_set("WAYLAND_DISPLAY")) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

bool desktop_driver(const char* name) {
    return name != nullptr && (std::strcmp(name, "x11") == 0 || std::strcmp(name, "wayland") == 0);
}

// A driver the user asked for by name with SDL_VIDEODRIVER is taken as it is.
bool requested_driver(const char* name) {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return name != nullptr && requested != nullptr && SDL_strcasecmp(requested, name) == 0;
}

// What the message says of a desktop that did not answer.
std::string named_desktop() {
    if (variable_set("DISPLAY")) {
        return std::string(" on DISPLAY=") + std::getenv("DISPLAY");
    }
    if (variable_set("WAYLAND_DISPLAY")) {
        return std::string(" on WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
    }
    return "";
}

// SDL's handlers would turn INT and TERM into a quit event; the platform's own handlers serve
// them instead, so that every signal ends the run the same way.
void prepare_sdl() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "wirescape");
    // Where the software renderer draws, it puts its pictures on the screen itself too, rather
    // than through an OpenGL texture that a software OpenGL would cost far more to draw.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Sleeps until the monotonic deadline, in slices, waking at once when a signal comes. False
// when a signal asked the program to end.
bool sleep_until(int64_t deadline) {
    for (;;) {
        if (host::ending_signal() != 0) {
            return false;
        }
        const int64_t now = host::monotonic_nanoseconds();
        if (now >= deadline) {
            return true;
        }
        host::sleep_until(std::min(deadline, now + longest_sleep_nanoseconds));
    }
}

class WindowFrontEnd final : public FrontEnd {
  public:
    explicit WindowFrontEnd(bool fullscreen) : fullscreen_(fullscreen) {}
    ~WindowFrontEnd() override { leave_graphics(); }

    bool open(const Options& options, std::string& message) override {
        fps_ = options.fps;
        scale_ = options.scale;
        if (!window::foreign_window_id(options.window_id, std::getenv("XSCREENSAVER_WINDOW"),
                                       foreign_, message)) {
            return false;
        }
        if (const char* log = std::getenv("WIRESCAPE_PRESENT_LOG"); log != nullptr) {
            present_log_path_ = log;
        }
        return start_video(message);
    }

    void enter_graphics(const Picture& picture) override {
        if (window_ == nullptr) {
            std::string message;
            if (!start_video(message)) {
                return;
            }
        }
        if (!shown_) {
            shown_ = true;
            if (foreign_ == 0) {
                SDL_ShowWindow(window_);
            }
            if (fullscreen_) {
                SDL_ShowCursor(SDL_DISABLE);
            }
            offer_display_retrace();
        }
        make_picture_texture(picture.height);
        converted_ = false;
    }

    void leave_graphics() override {
        if (!video_started_) {
            return;
        }
        // Marked first: should SDL's shutdown end the process (the X library does on an X
        // error), the exit handlers that come back here find nothing left to do.
        video_started_ = false;
        write_present_log();
        if (sharp_texture_ != nullptr) {
            SDL_DestroyTexture(sharp_texture_);
        }
        if (picture_texture_ != nullptr) {
            SDL_DestroyTexture(picture_texture_);
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
        // A foreign window is only let go of: it stays, as its owner made it.
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        sharp_texture_ = picture_texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        texture_height_ = 0;
        sharp_size_ = Size{0, 0};
        shown_ = false;
        pending_ = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    void show(const Picture& picture) override {
        if (renderer_ == nullptr || picture.height <= 0 || picture.pixels == nullptr) {
            return;
        }
        if (picture.height != texture_height_) {
            make_picture_texture(picture.height);
        }
        if (picture_texture_ == nullptr) {
            return;
        }
        if (!converted_ || picture.serial != converted_serial_) {
            if (!converted_) {
                changed_rows_.forget();
            }
            // Only the rows that changed are converted and handed to the renderer; the rest
            // of the texture still holds them from the last picture.
            const window::RowBand band = changed_rows_.update(picture);
            if (band.count > 0) {
                const SDL_Rect rows{0, band.first, picture.width, band.count};
                void* pixels = nullptr;
                int pitch = 0;
                if (SDL_LockTexture(picture_texture_, &rows, &pixels, &pitch) != 0) {
                    changed_rows_.forget();
                    return;
                }
                window::convert_picture(picture, static_cast<uint32_t*>(pixels), pitch, band.first,
                                        band.count);
                SDL_UnlockTexture(picture_texture_);
            }
            converted_ = true;
            converted_serial_ = picture.serial;
        }
        if (!hidden_) {
            render();
        }
        pending_ = true;
    }

    bool wait_for_retrace() override {
        if (!present_at_retrace()) {
            return false;
        }
        return host::ending_signal() == 0;
    }

    void poll_keys(KeyboardBuffer& keyboard, KeyPoll reason) override {
        SDL_Event event;
        while (video_started_ && SDL_PollEvent(&event) != 0) {
            handle(event, keyboard);
        }
        // In a frame of the scenes a closed window is a key, and the program leaves by its
        // own way. Elsewhere (waiting on the adjustment screen) wait_for_key says that no key
        // will come, which ends the run too, without the bell a stray key would sound there.
        if (closed_ && reason == KeyPoll::frame_end && !closing_key_pushed_) {
            keyboard.push(bios_escape);
            closing_key_pushed_ = true;
        }
    }

    bool wait_for_key(KeyboardBuffer& keyboard) override {
        for (;;) {
            if (keyboard.code_waiting()) {
                return true;
            }
            if (closed_ || !video_started_ || host::ending_signal() != 0) {
                return false;
            }
            if ((pending_ || redraw_) && !hidden_) {
                if (redraw_) {
                    render();
                    pending_ = true;
                }
                if (!present_at_retrace()) {
                    return false;
                }
                continue;
            }
            SDL_Event event;
            bool any = false;
            while (SDL_PollEvent(&event) != 0) {
                handle(event, keyboard);
                any = true;
            }
            if (!any && !sleep_until(host::monotonic_nanoseconds() + event_poll_nanoseconds)) {
                return false;
            }
        }
    }

    // The process's end closes its window with it; nothing here needs undoing by hand, and
    // nothing SDL offers is safe to call from a fault.
    void restore_after_fault() noexcept override {}

  private:
    bool start_video(std::string& message) {
        if (foreign_ != 0) {
            if (!variable_set("DISPLAY")) {
                message = "cannot draw into an X window: DISPLAY is not set";
                return false;
            }
            if (!window::x11_window_exists(foreign_, message)) {
                return false;
            }
            // Only X has windows with ids, and only the software renderer draws into a window
            // whatever its visual. A screen-saver daemon blanks the screen itself.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        }
        const std::string drivers = desktop_drivers();
        if (drivers.empty() && !variable_set("SDL_VIDEODRIVER")) {
            message = "no graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        prepare_sdl();
        if (foreign_ == 0) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            message =
                "cannot reach the graphical desktop" + named_desktop() + ": " + SDL_GetError();
            SDL_Quit();
            return false;
        }
        video_started_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!desktop_driver(driver) && !requested_driver(driver)) {
            message = "cannot reach the graphical desktop" + named_desktop() + ": SDL started " +
                      std::string(driver != nullptr ? driver : "no") + " video instead";
            leave_graphics();
            return false;
        }
        if (!create_window(message)) {
            leave_graphics();
            return false;
        }
        return true;
    }

    bool create_window(std::string& message) {
        if (foreign_ != 0) {
            window_ =
                SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(foreign_)));
            if (window_ != nullptr) {
                window::follow_foreign_window(window_);
            }
        } else {
            uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
            SDL_Rect place{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, default_window_width,
                           default_window_height};
            if (fullscreen_) {
                flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
                // Made as large as the display and where it is, so the picture covers it even
                // where no window manager is there to make a window full screen.
                if (SDL_GetDisplayBounds(pointer_display(), &place) != 0) {
                    place = SDL_Rect{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     default_window_width, default_window_height};
                }
            }
            window_ = SDL_CreateWindow("wirescape", place.x, place.y, place.w, place.h, flags);
        }
        if (window_ == nullptr) {
            message = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) {
            message = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
        return true;
    }

    // The display the pointer is on, where a full-screen picture is expected.
    static int pointer_display() {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        const SDL_Point pointer{x, y};
        for (int index = 0; index < SDL_GetNumVideoDisplays(); ++index) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(index, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) {
                return index;
            }
        }
        return 0;
    }

    void make_picture_texture(int height) {
        if (renderer_ == nullptr || height == texture_height_ || height <= 0) {
            return;
        }
        if (picture_texture_ != nullptr) {
            SDL_DestroyTexture(picture_texture_);
        }
        picture_texture_ = SDL_CreateTexture(renderer_, texture_format(),
                                             SDL_TEXTUREACCESS_STREAMING, screen_width, height);
        texture_height_ = picture_texture_ != nullptr ? height : 0;
        if (picture_texture_ != nullptr) {
            SDL_SetTextureBlendMode(picture_texture_, SDL_BLENDMODE_NONE);
        }
        converted_ = false;
        sharp_size_ = Size{0, 0};
    }

    // 32-bit ARGB; where the window's own pixels have the same layout but no alpha, that
    // layout, so the software renderer copies rather than converts every pixel of the picture.
    uint32_t texture_format() const {
        return SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888
                   ? SDL_PIXELFORMAT_RGB888
                   : SDL_PIXELFORMAT_ARGB8888;
    }

    // The display's own retrace is tried only where it can be the emulated one: a renderer
    // that can wait for it, on a display whose rate (where known) is a whole multiple of --fps.
    void offer_display_retrace() {
        pacing_.emplace(fps_);
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) != 0 ||
            (info.flags & SDL_RENDERER_ACCELERATED) == 0) {
            return;
        }
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
            mode.refresh_rate > 0) {
            const int multiple = std::max(1, (mode.refresh_rate + fps_ / 2) / fps_);
            if (std::abs(mode.refresh_rate - multiple * fps_) * 50 > multiple * fps_) {
                return;
            }
        }
        if (SDL_RenderSetVSync(renderer_, 1) == 0) {
            pacing_->try_display_retrace();
        }
    }

    // Draws the last converted picture into the 4:3 area, bars black, ready to be presented.
    void render() {
        redraw_ = false;
        if (renderer_ == nullptr || picture_texture_ == nullptr || !converted_) {
            return;
        }
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const Area area = window::fit_four_by_three(width, height);
        if (area.width != width || area.height != height) {
            // The bars; where there are none the picture covers every pixel anyway.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        if (area.width <= 0) {
            return;
        }
        const SDL_Rect target{area.x, area.y, area.width, area.height};
        SDL_Texture* source = picture_texture_;
        if (scale_ == ScaleMode::sharp) {
            source = sharpened(area);
        } else {
            // Nearest scaling only ever enlarges: shrinking by it would drop whole rows or
            // columns, and with them the lines a wireframe is made of (a screen saver's preview
            // is often smaller than the picture). Below full size the picture is smoothed.
            const bool enlarging = area.width >= screen_width && area.height >= texture_height_;
            SDL_SetTextureScaleMode(picture_texture_, scale_ == ScaleMode::nearest && enlarging
                                                          ? SDL_ScaleModeNearest
                                                          : SDL_ScaleModeLinear);
        }
        SDL_RenderCopy(renderer_, source, nullptr, &target);
        // The drawing is done now, so that the present at the retrace only shows it.
        SDL_RenderFlush(renderer_);
    }

    // Sharp scaling's first step: the picture enlarged by whole factors without smoothing, in
    // a texture that is then smoothed the rest of the way. The picture's own texture where the
    // whole factors leave nothing to smooth, where there are none (then it is only smoothed),
    // or where the renderer cannot draw into textures.
    SDL_Texture* sharpened(const Area& area) {
        const Size size = window::sharp_intermediate(area, screen_width, texture_height_);
        const bool whole = size.width == area.width && size.height == area.height;
        const bool unenlarged = size.width == screen_width && size.height == texture_height_;
        if (whole || unenlarged || SDL_RenderTargetSupported(renderer_) == SDL_FALSE) {
            SDL_SetTextureScaleMode(picture_texture_,
                                    whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            return picture_texture_;
        }
        if (sharp_texture_ == nullptr || !(size == sharp_size_)) {
            if (sharp_texture_ != nullptr) {
                SDL_DestroyTexture(sharp_texture_);
            }
            sharp_texture_ = SDL_CreateTexture(renderer_, texture_format(),
                                               SDL_TEXTUREACCESS_TARGET, size.width, size.height);
            if (sharp_texture_ == nullptr) {
                return picture_texture_;
            }
            SDL_SetTextureBlendMode(sharp_texture_, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(sharp_texture_, SDL_ScaleModeLinear);
            sharp_size_ = size;
        }
        SDL_SetTextureScaleMode(picture_texture_, SDL_ScaleModeNearest);
        SDL_SetRenderTarget(renderer_, sharp_texture_);
        SDL_RenderCopy(renderer_, picture_texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        return sharp_texture_;
    }

    // Waits for the next retrace and presents the picture drawn since the last one, if any.
    // False when a signal asked the program to end.
    bool present_at_retrace() {
        if (!pacing_) {
            pacing_.emplace(fps_);
        }
        if (!sleep_until(pacing_->deadline(host::monotonic_nanoseconds()))) {
            return false;
        }
        if (pending_ && !hidden_ && renderer_ != nullptr) {
            SDL_RenderPresent(renderer_);
            const int64_t presented = host::monotonic_nanoseconds();
            if (!present_log_path_.empty()) {
                present_log_.push_back(presented);
            }
            if (pacing_->presented(presented) == PresentPacing::Verdict::stop_display_retrace) {
                SDL_RenderSetVSync(renderer_, 0);
            }
        }
        pending_ = false;
        return true;
    }

    void handle(const SDL_Event& event, KeyboardBuffer& keyboard) {
        switch (event.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_KEYDOWN:
                if (const uint16_t code =
                        window::bios_code_for_key(event.key.keysym.sym, event.key.keysym.mod);
                    code != 0) {
                    keyboard.push(code);
                }
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        closed_ = true;
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        set_hidden(true);
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        set_hidden(false);
                        redraw_ = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    // A hidden or minimised window is not drawn in, and some desktops never let a present
    // return while it is: the timer keeps the pace meanwhile.
    void set_hidden(bool hidden) {
        hidden_ = hidden;
        if (pacing_) {
            pacing_->suspend_display_retrace(hidden);
        }
    }

    void write_present_log() {
        if (present_log_path_.empty()) {
            return;
        }
        if (std::FILE* file = std::fopen(present_log_path_.c_str(), "w"); file != nullptr) {
            for (int64_t moment : present_log_) {
                std::fprintf(file, "%lld\n", static_cast<long long>(moment));
            }
            std::fclose(file);
        }
        present_log_.clear();
    }

    const bool fullscreen_;
    int fps_ = 60;
    ScaleMode scale_ = ScaleMode::nearest;
    uint64_t foreign_ = 0;
    bool video_started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_texture_ = nullptr;
    SDL_Texture* sharp_texture_ = nullptr;
    Size sharp_size_{0, 0};
    int texture_height_ = 0;
    bool converted_ = false;
    uint64_t converted_serial_ = 0;
    window::ChangedRows changed_rows_;
    // The window has been shown for the first time.
    bool shown_ = false;
    // A picture has been drawn since the last present.
    bool pending_ = false;
    // The window was exposed or resized: the picture must be drawn again.
    bool redraw_ = false;
    bool hidden_ = false;
    bool closed_ = false;
    bool closing_key_pushed_ = false;
    std::optional<PresentPacing> pacing_;
    std::string present_log_path_;
    std::vector<int64_t> present_log_;
};

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end() {
    return std::make_unique<WindowFrontEnd>(false);
}

std::unique_ptr<FrontEnd> make_fullscreen_front_end() {
    return std::make_unique<WindowFrontEnd>(true);
}

bool window_reachable(const Options&) {
    const std::string drivers = desktop_drivers();
    if (drivers.empty()) {
        return false;
    }
    prepare_sdl();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    const bool reachable = desktop_driver(SDL_GetCurrentVideoDriver());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return reachable;
}

}  // namespace platform
