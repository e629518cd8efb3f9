/*
 * Talks to an X server through Xlib functions looked up at run time, so that tests can find,
 * inspect, capture, make and close windows. The constructor fills a table of function pointers and
 * then opens the display. Later requests go through that table and that one connection without
 * checking either, so a caller has to see connected() return true first. Methods that change
 * something on the server end with a sync, so the server has handled the request by the time they
 * return.
 */
#include "support/x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace test_support {

using platform::window::Area;

std::string hexadecimal(XWindow window) {
    // The longest text is "0x", 16 digits for a 64-bit id and the terminator, 19 characters in
    // all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

Area bounds_of(const Screenshot& shot, const std::function<bool(uint32_t)>& picked) {
    // The box starts inside out, so the first picked pixel sets all four edges, and right stays -1
    // only when nothing was picked.
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (picked(shot.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return Area{0, 0, 0, 0};
    }
    // Both edges are inclusive, hence the 1: picked pixels from x = 20 to x = 79 give a width of
    // 79 - 20 + 1 = 60.
    return Area{left, top, right - left + 1, bottom - top + 1};
}

std::string describe(const Area& area) {
    return std::to_string(area.width) + " x " + std::to_string(area.height) + " at (" +
           std::to_string(area.x) + ", " + std::to_string(area.y) + ")";
}

// The functions of the X library the client uses, found by name.
struct XClient::Library {
    // Function is deduced from the member passed in, so the cast gives the symbol the type the X
    // headers declare. A name that is not found leaves the member null.
    template <typename Function>
    void load(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(handle, name));
    }

    void* handle = nullptr;
    // decltype only takes the type of each function and never refers to the function itself, so
    // these members need no linking against the X library.
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    decltype(&XDefaultRootWindow) default_root = nullptr;
    decltype(&XQueryTree) query_tree = nullptr;
    decltype(&XFetchName) fetch_name = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XGetWindowAttributes) get_attributes = nullptr;
    decltype(&XGetImage) get_image = nullptr;
    decltype(&XCreateSimpleWindow) create_window = nullptr;
    decltype(&XMapWindow) map_window = nullptr;
    decltype(&XDestroyWindow) destroy_window = nullptr;
    decltype(&XResizeWindow) resize_window = nullptr;
    decltype(&XStoreName) store_name = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XSetErrorHandler) set_error_handler = nullptr;
    decltype(&XGetWindowProperty) get_property = nullptr;
    decltype(&XGetAtomName) atom_name = nullptr;
};

namespace {

Display* as_display(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

XClient::XClient(const std::string& display_name) : library_(std::make_unique<Library>()) {
    Library& x = *library_;
    // If the library cannot be loaded, display_ stays null and connected() reports false.
    x.handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x.handle == nullptr) {
        return;
    }
    x.load(x.open_display, "XOpenDisplay");
    x.load(x.close_display, "XCloseDisplay");
    x.load(x.default_root, "XDefaultRootWindow");
    x.load(x.query_tree, "XQueryTree");
    x.load(x.fetch_name, "XFetchName");
    x.load(x.free, "XFree");
    x.load(x.get_attributes, "XGetWindowAttributes");
    x.load(x.get_image, "XGetImage");
    x.load(x.create_window, "XCreateSimpleWindow");
    x.load(x.map_window, "XMapWindow");
    x.load(x.destroy_window, "XDestroyWindow");
    x.load(x.resize_window, "XResizeWindow");
    x.load(x.store_name, "XStoreName");
    x.load(x.sync, "XSync");
    x.load(x.intern_atom, "XInternAtom");
    x.load(x.send_event, "XSendEvent");
    x.load(x.set_error_handler, "XSetErrorHandler");
    x.load(x.get_property, "XGetWindowProperty");
    x.load(x.atom_name, "XGetAtomName");
    if (x.open_display != nullptr) {
        display_ = x.open_display(display_name.c_str());
    }
    // The handler holds for the whole process, not just this connection, and replaces Xlib's
    // default, which exits. Failed requests then show up as zero or null results, which the
    // methods below test for.
    if (display_ != nullptr && x.set_error_handler != nullptr) {
        // A window that went away between two questions is an answer, not a reason to end the
        // test process.
        x.set_error_handler([](Display*, XErrorEvent*) { return 0; });
    }
}

XClient::~XClient() {
    // library_ is destroyed after this body, so its pointers are still usable here.
    if (display_ != nullptr) {
        library_->close_display(as_display(display_));
    }
}

XWindow XClient::find_window(const char* wanted) {
    Library& x = *library_;
    Display* display = as_display(display_);
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are listed, bottommost first, so of several viewable
    // windows with the same name the lowest in the stack is returned.
    if (x.query_tree(display, x.default_root(display), &root_return, &parent, &children, &count) !=
        0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (x.fetch_name(display, children[i], &name) != 0 && name != nullptr) {
                if (std::strcmp(name, wanted) == 0 && viewable(children[i])) {
                    found = children[i];
                }
                // Xlib allocated the name, so it is freed for each child, matching or not.
                x.free(name);
            }
        }
        if (children != nullptr) {
            x.free(children);
        }
    }
    return found;
}

bool XClient::exists(XWindow window) {
    XWindowAttributes attributes{};
    const bool answered = library_->get_attributes(as_display(display_), window, &attributes) != 0;
    library_->sync(as_display(display_), False);
    return answered;
}

std::vector<std::string> XClient::states(XWindow window) {
    Library& x = *library_;
    Display* display = as_display(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    // The length is counted in 32-bit units, so at most 64 states are read. A window without the
    // property leaves format at 0, and the list comes back empty.
    if (x.get_property(display, window, x.intern_atom(display, "_NET_WM_STATE", False), 0, 64,
                       False, AnyPropertyType, &type, &format, &count, &left, &data) == Success &&
        data != nullptr) {
        // Xlib hands over format 32 data as an array of long, even where long has 64 bits, so
        // stepping through it by Atom is right.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; format == 32 && i < count; ++i) {
            if (char* name = x.atom_name(display, atoms[i]); name != nullptr) {
                names.emplace_back(name);
                x.free(name);
            }
        }
        x.free(data);
    }
    return names;
}

bool XClient::viewable(XWindow window) {
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped; a mapped window inside an unmapped one
    // does not count.
    return library_->get_attributes(as_display(display_), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

int XClient::size_of(XWindow window, int& height) {
    // Zeroed so that a failed query does not hand back uninitialised numbers.
    XWindowAttributes attributes{};
    library_->get_attributes(as_display(display_), window, &attributes);
    height = attributes.height;
    return attributes.width;
}

Screenshot XClient::capture(XWindow window) {
    Library& x = *library_;
    Display* display = as_display(display_);
    Screenshot shot;
    XWindowAttributes attributes{};
    // The size is needed for the image request. Every failure returns a screenshot of width 0,
    // which callers can test.
    if (x.get_attributes(display, window, &attributes) == 0) {
        return shot;
    }
    x.sync(display, False);
    XImage* image =
        x.get_image(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    // The server refuses the image when, for example, the window is not viewable.
    if (image == nullptr) {
        return shot;
    }
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x_position = 0; x_position < shot.width; ++x_position) {
            // Rows are stored one after another: in a picture 640 wide, pixel (5, 2) lands at 2 *
            // 640 + 5 = 1285. The mask drops anything above the 24 colour bits, so 0xFF102030
            // becomes 0x102030.
            shot.pixels[static_cast<size_t>(y) * shot.width + x_position] =
                static_cast<uint32_t>(XGetPixel(image, x_position, y)) & 0xFFFFFF;
        }
    }
    // Frees the pixel data along with the image. Like XGetPixel, this is a macro that calls
    // through the image itself, so neither needs an entry in the table.
    XDestroyImage(image);
    return shot;
}

Screenshot XClient::capture_screen() {
    return capture(library_->default_root(as_display(display_)));
}

XWindow XClient::make_window(int width, int height, const char* name, uint32_t background) {
    Library& x = *library_;
    Display* display = as_display(display_);
    const Window window =
        x.create_window(display, x.default_root(display), 0, 0, width, height, 0, 0, background);
    // Named before it is mapped, so find_window cannot meet it viewable but still unnamed.
    x.store_name(display, window, name);
    x.map_window(display, window);
    x.sync(display, False);
    return window;
}

void XClient::destroy(XWindow window) {
    library_->destroy_window(as_display(display_), window);
    library_->sync(as_display(display_), False);
}

void XClient::resize(XWindow window, int width, int height) {
    library_->resize_window(as_display(display_), window, width, height);
    library_->sync(as_display(display_), False);
}

void XClient::ask_to_close(XWindow window) {
    Library& x = *library_;
    Display* display = as_display(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.intern_atom(display, "WM_PROTOCOLS", False);
    // Format 32 means the payload is read from data.l: first the protocol, then a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x.intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected. The window is not destroyed here; that client decides how to respond.
    x.send_event(display, window, False, NoEventMask, &event);
    x.sync(display, False);
}

}  // namespace test_support
