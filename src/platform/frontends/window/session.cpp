#include "platform/frontends/window/session.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/frontends/window/foreign_window.h"
#include "platform/frontends/window/window.h"
#include "platform/frontends/window/x_display.h"

namespace platform::window {

namespace {

constexpr int default_window_width = 960;
constexpr int default_window_height = 720;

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

// Whether the renderer draws on the CPU, and then whose scaling the window's own pixels are to
// repeat: SDL's software renderer, or one of its OpenGL ones on an OpenGL that draws on the CPU,
// as its own name for itself says, whose scaling is taken for llvmpipe's. Nothing where a GPU
// draws. Its context is current once it is made.
std::optional<StretchRule> renderer_draws_on_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return std::nullopt;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return StretchRule::software_renderer;
    }
    if (SDL_strncmp(info.name, "opengl", 6) != 0) {
        return std::nullopt;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string != nullptr ? get_string(gl_renderer) : nullptr;
    if (name == nullptr || !software_opengl(reinterpret_cast<const char*>(name))) {
        return std::nullopt;
    }
    return StretchRule::llvmpipe;
}

// SDL's handlers would turn INT and TERM into a quit event; the platform's own handlers serve
// them instead, so that every signal ends the run the same way.
void prepare_sdl() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "wirescape");
    // The window's own pixels go to the screen as they are (shared memory, on X), rather than
    // through an OpenGL texture SDL would put under them, which a software OpenGL would cost
    // far more to draw.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// The display the pointer is on, where a full-screen picture is expected.
int pointer_display() {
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

}  // namespace

bool Session::start(bool fullscreen, uint64_t foreign_window, std::string& message) {
    fullscreen_ = fullscreen;
    foreign_ = foreign_window;
    if (foreign_ != 0) {
        if (!variable_set("DISPLAY")) {
            message = "cannot draw into an X window: DISPLAY is not set";
            return false;
        }
        if (!x11_window_exists(foreign_, message)) {
            return false;
        }
        // Only X has windows with ids. A screen-saver daemon blanks the screen itself.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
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
        message = "cannot reach the graphical desktop" + named_desktop() + ": " + SDL_GetError();
        SDL_Quit();
        return false;
    }
    started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!desktop_driver(driver) && !requested_driver(driver)) {
        message = "cannot reach the graphical desktop" + named_desktop() + ": SDL started " +
                  std::string(driver != nullptr ? driver : "no") + " video instead";
        stop();
        return false;
    }
    if (!create_window(message)) {
        stop();
        return false;
    }
    return true;
}

bool Session::create_window(std::string& message) {
    if (foreign_ != 0) {
        window_ = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(foreign_)));
        if (window_ != nullptr) {
            follow_foreign_window(window_);
        }
    } else {
        uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
        SDL_Rect place{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, default_window_width,
                       default_window_height};
        // On X a full-screen window asks for full screen itself (x_display.h): SDL's own way
        // holds the first picture back a tenth of a second where no window manager answers.
        const bool on_x = SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
        if (fullscreen_) {
            flags |= on_x ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_FULLSCREEN_DESKTOP;
            // Made as large as the display and where it is, so the picture covers it even
            // where no window manager is there to make a window full screen.
            if (SDL_GetDisplayBounds(pointer_display(), &place) != 0) {
                place = SDL_Rect{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 default_window_width, default_window_height};
            }
        }
        window_ = SDL_CreateWindow("wirescape", place.x, place.y, place.w, place.h, flags);
        if (window_ != nullptr && fullscreen_ && on_x) {
            ask_for_full_screen(window_);
        }
    }
    if (window_ == nullptr) {
        message = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    return choose_renderer(message);
}

// Pictures go through a renderer only where a GPU draws them. Elsewhere the presenter draws into
// the window's own pixels, which costs what changed: SDL's software renderer stretches the whole
// window at every picture, and an OpenGL that runs on the CPU costs more still. Whether a GPU
// draws is what the renderer says of itself, once made; where the X server offers no direct
// rendering none can, and SDL's choice is not made at all, which spares the first picture the
// loading of an OpenGL driver. A foreign window is always drawn in its own pixels, which can be
// of any visual its owner gave it, where an OpenGL context may not.
//
// The window's own pixels are scaled as the renderer SDL would have drawn with scaled them: its
// software one where that is asked for by name, and in a foreign window, which SDL's OpenGL
// renderers were never tried in; elsewhere its OpenGL renderer on the CPU's OpenGL, which,
// without direct rendering, is Mesa's llvmpipe.
bool Session::choose_renderer(std::string& message) {
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool sdl_chooses = named == nullptr || *named == '\0';
    stretch_rule_ = StretchRule::software_renderer;
    if (foreign_ != 0 || (!sdl_chooses && SDL_strcasecmp(named, "software") == 0)) {
        return true;
    }
    if (sdl_chooses && !x_direct_rendering_offered(window_)) {
        stretch_rule_ = StretchRule::llvmpipe;
        return true;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        message = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    if (const std::optional<StretchRule> rule = renderer_draws_on_cpu(renderer_)) {
        stretch_rule_ = *rule;
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    return true;
}

bool Session::show() {
    // Only where the window's own pixels are drawn: a renderer draws all of the window at
    // every picture anyway, and a background painted under it would only flash at a resize.
    // A foreign window keeps the background its owner gave it, and is on the screen already.
    const bool black = renderer_ == nullptr && foreign_ == 0 && give_black_background(window_);
    if (foreign_ == 0) {
        SDL_ShowWindow(window_);
    }
    if (fullscreen_) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    return black;
}

void Session::stop() {
    if (!started_) {
        return;
    }
    // Marked first: should SDL's shutdown end the process (the X library does on an X error),
    // the exit handlers that come back here find nothing left to do.
    started_ = false;
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    // A foreign window is only let go of: it stays, as its owner made it.
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void Session::abandon() {
    started_ = false;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool software_opengl(const char* renderer_name) {
    // Mesa's three, Google's, and what Windows (under WSL too) and macOS fall back to.
    static const char* const on_the_cpu[] = {"llvmpipe",    "softpipe",
                                             "swrast",      "software rasterizer",
                                             "swiftshader", "basic render driver",
                                             "gdi generic", "apple software renderer"};
    std::string name = renderer_name != nullptr ? renderer_name : "";
    for (char& letter : name) {
        letter = static_cast<char>(SDL_tolower(static_cast<unsigned char>(letter)));
    }
    for (const char* part : on_the_cpu) {
        if (name.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace platform::window

namespace platform {

bool window_reachable(const Options&) {
    using namespace window;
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
