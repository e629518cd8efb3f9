// Test support: the tests' own X client, through the X library loaded as SDL loads it, and the
// pictures it reads back from the server. The X headers stay out of this header: their macros
// (None, Bool, True, False, Status) would break the test framework's own names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontends/window/picture.h"

namespace test_support {

// An X window's id.
using XWindow = unsigned long;

std::string hexadecimal(XWindow window);

// A picture read back from the server, 0xRRGGBB a pixel.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The smallest rectangle holding every pixel the predicate picks; width 0 when none is.
platform::window::Area bounds_of(const Screenshot& shot,
                                 const std::function<bool(uint32_t)>& picked);

std::string describe(const platform::window::Area& area);

class XClient {
  public:
    explicit XClient(const std::string& display_name);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }

    // A viewable top-level window of this name, 0 when there is none.
    XWindow find_window(const char* name);
    // The program's window: a viewable top-level window named as the program is.
    XWindow find_program_window() { return find_window("wirescape"); }

    bool exists(XWindow window);
    // The names of the states the window asks its window manager for (_NET_WM_STATE).
    std::vector<std::string> states(XWindow window);
    bool viewable(XWindow window);
    // The window's width; its height into height.
    int size_of(XWindow window, int& height);

    Screenshot capture(XWindow window);
    Screenshot capture_screen();

    // A mapped top-level window at the top left, of this size, name and background colour.
    XWindow make_window(int width, int height, const char* name, uint32_t background);
    void destroy(XWindow window);
    void resize(XWindow window, int width, int height);
    // What a window manager sends when the user closes the window.
    void ask_to_close(XWindow window);

  private:
    struct Library;
    std::unique_ptr<Library> library_;
    void* display_ = nullptr;
};

}  // namespace test_support
