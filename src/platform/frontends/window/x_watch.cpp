#include "platform/frontends/window/x_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

#include "platform/frontends/window/x_library.h"

namespace platform::window {

namespace {

void (*lost_display_ending)() = nullptr;
XErrorHandler earlier_error_handler = nullptr;
// The window drawn into, and whether the server has said it is gone. Written by the X
// library's handler, which runs on whichever thread made the request.
std::atomic<Window> watched_window{0};
std::atomic<bool> watched_window_gone{false};

// What requests on a gone window fail with: the window itself, drawing into it, and the
// graphics context SDL made for it, which cannot be made or let go of once it is gone.
bool names_a_gone_window(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           error.error_code == BadGC;
}

int on_x_error(Display* display, XErrorEvent* error) {
    const Window window = watched_window.load();
    // Every request on the window fails once it is gone, the requests that let go of it at the
    // end included, and some name only the resource made for it rather than the window itself.
    if (window != 0 && (error->resourceid == window ||
                        (watched_window_gone.load() && names_a_gone_window(*error)))) {
        watched_window_gone = true;
        return 0;
    }
    return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

int on_x_connection_lost(Display*) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        // Another thread's request found the connection broken too; the first one ends the
        // process, and this one must neither return into the library nor end it first.
        for (;;) {
            pause();
        }
    }
    lost_display_ending();
    // Not reached: the ending leaves the process. Should it ever return, the library's own
    // ending would run the exit handlers that wait for ever on the dead connection.
    _exit(1);
}

}  // namespace

bool watch_x_display(void (*on_lost)()) {
    auto set_error_handler = x_function<decltype(&XSetErrorHandler)>("XSetErrorHandler");
    auto set_connection_handler = x_function<decltype(&XSetIOErrorHandler)>("XSetIOErrorHandler");
    if (set_error_handler == nullptr || set_connection_handler == nullptr) {
        return false;
    }
    lost_display_ending = on_lost;
    set_connection_handler(on_x_connection_lost);
    // Installed before SDL starts, so that SDL's own handler, which puts the display's mode
    // back on the first error, hands every error on to this one; installed once, so that it
    // never hands errors on to itself.
    XErrorHandler previous = set_error_handler(on_x_error);
    if (previous != on_x_error) {
        earlier_error_handler = previous;
    }
    return true;
}

void watch_x_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    watched_window_gone = false;
    watched_window = 0;
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watched_window = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void note_x_event(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == watched_window.load()) {
        watched_window_gone = true;
    }
}

bool x_window_gone() {
    return watched_window_gone.load();
}

}  // namespace platform::window
