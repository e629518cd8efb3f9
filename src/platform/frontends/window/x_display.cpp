/*
 * Sends a few requests straight to the X server over the connection and window handle that SDL
 * reports for its window. Each public function first gets that handle through x11_info and its
 * Xlib entry points by name, and falls back to a fixed answer or does nothing when either is
 * missing.
 */
#include "platform/frontends/window/x_display.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

#include "platform/frontends/window/x_library.h"

namespace platform::window {

namespace {

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL reads the version the caller fills in to know which layout of the structure to write, so
    // this must come before the query.
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
           info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void ask_for_full_screen(SDL_Window* window) {
    SDL_SysWMinfo info;
    auto intern_atom = x_function<decltype(&XInternAtom)>("XInternAtom");
    auto change_property = x_function<decltype(&XChangeProperty)>("XChangeProperty");
    if (!x11_info(window, info) || intern_atom == nullptr || change_property == nullptr) {
        return;
    }
    Display* display = info.info.x11.display;
    const Atom state = intern_atom(display, "_NET_WM_STATE", False);
    // False makes the server create a name it lacks. Xlib takes format 32 data as an array of
    // long, which is what an Atom is.
    const Atom full_screen = intern_atom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Added to the states SDL gave the window when it made it.
    change_property(display, info.info.x11.window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&full_screen), 1);
}

bool x_direct_rendering_offered(SDL_Window* window) {
    SDL_SysWMinfo info;
    auto query_extension = x_function<decltype(&XQueryExtension)>("XQueryExtension");
    if (!x11_info(window, info) || query_extension == nullptr) {
        return true;
    }
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        // The three numbers are required outputs and go unused; one extension present is enough.
        if (query_extension(info.info.x11.display, extension, &opcode, &event, &error) != 0) {
            return true;
        }
    }
    return false;
}

bool give_black_background(SDL_Window* window) {
    SDL_SysWMinfo info;
    auto set_background = x_function<decltype(&XSetWindowBackground)>("XSetWindowBackground");
    // x11_info is tested first, so a null window never reaches the pixel format query.
    if (!x11_info(window, info) || set_background == nullptr ||
        SDL_ISPIXELFORMAT_INDEXED(SDL_GetWindowPixelFormat(window))) {
        return false;
    }
    // This repaints nothing already visible; the server uses the colour at later exposures.
    set_background(info.info.x11.display, info.info.x11.window, 0);
    return true;
}

}  // namespace platform::window
