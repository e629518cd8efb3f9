/*
 * Finds the X window of another program that the picture goes into, and checks it before and after
 * SDL takes it on. foreign_window_id gets a number from the option or the variable's text,
 * x11_window_exists asks the server about it over a short-lived connection of its own, and
 * follow_foreign_window later widens the event selection on SDL's connection. The X functions are
 * looked up by name at run time, so their pointers are tested before use. X errors come back
 * through x_error_code, shared by the whole process, so two lookups must not overlap.
 */
#include "platform/frontends/window/foreign_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/frontends/window/x_library.h"

namespace platform::window {

namespace {

std::string hexadecimal(uint64_t id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

// Set while a window is being looked up: the X library reports a missing window through the
// process's error handler, which otherwise ends the process.
int x_error_code = 0;

int note_x_error(Display*, XErrorEvent* error) {
    x_error_code = error->error_code;
    return 0;
}

}  // namespace

bool foreign_window_id(uint64_t option, const char* variable, uint64_t& id, std::string& message) {
    id = option;
    // An id of 0 with no variable is a success too: it means a window of our own.
    if (id != 0 || variable == nullptr || *variable == '\0') {
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(variable, &end, 0);
    // strtoull reports overflow only through errno, hence the reset above, and it accepts a sign:
    // "-1" would wrap round to a huge id. The test of *end refuses trailing text such as "12ab".
    if (errno != 0 || *end != '\0' || value == 0 || *variable == '-' || *variable == '+') {
        message = std::string("XSCREENSAVER_WINDOW is not a window id: '") + variable + "'";
        return false;
    }
    id = value;
    return true;
}

bool x11_window_exists(uint64_t id, std::string& message) {
    // X window ids are 29-bit numbers.
    if (id > 0x1FFFFFFF) {
        message = "no X window " + hexadecimal(id);
        return false;
    }
    if (x_library() == nullptr) {
        message = "cannot draw into X window " + hexadecimal(id) + ": no X library (libX11.so.6)";
        return false;
    }
    auto open_display = x_function<decltype(&XOpenDisplay)>("XOpenDisplay");
    auto close_display = x_function<decltype(&XCloseDisplay)>("XCloseDisplay");
    auto set_error_handler = x_function<decltype(&XSetErrorHandler)>("XSetErrorHandler");
    auto get_attributes = x_function<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
    auto sync = x_function<decltype(&XSync)>("XSync");
    bool exists = false;
    if (open_display == nullptr || close_display == nullptr || set_error_handler == nullptr ||
        get_attributes == nullptr || sync == nullptr) {
        message = "cannot draw into X window " + hexadecimal(id) + ": unusable X library";
    } else if (Display* display = open_display(nullptr); display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        message = "cannot draw into X window " + hexadecimal(id) + ": cannot open X display '" +
                  (name != nullptr ? name : "") + "'";
    } else {
        x_error_code = 0;
        // The handler belongs to the whole process, so it is replaced only around the query. The
        // sync makes the server's errors arrive while note_x_error is still in place; after the
        // restore they would reach the previous handler.
        auto previous = set_error_handler(note_x_error);
        XWindowAttributes attributes{};
        const Status found = get_attributes(display, static_cast<Window>(id), &attributes);
        sync(display, False);
        set_error_handler(previous);
        exists = found != 0 && x_error_code == 0;
        if (!exists) {
            message = "no X window " + hexadecimal(id);
        } else if (attributes.c_class != InputOutput) {
            exists = false;
            message = "X window " + hexadecimal(id) + " cannot show a picture (input only)";
        }
        close_display(display);
    }
    return exists;
}

void follow_foreign_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to know its layout, so it must be filled in before
    // the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    auto get_attributes = x_function<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
    auto select_input = x_function<decltype(&XSelectInput)>("XSelectInput");
    XWindowAttributes attributes{};
    if (get_attributes != nullptr && select_input != nullptr &&
        get_attributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
        // XSelectInput replaces this client's mask for the window, so the events already selected
        // are put in again with the two new ones.
        select_input(info.info.x11.display, info.info.x11.window,
                     attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    }
}

}  // namespace platform::window
