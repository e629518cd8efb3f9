// The window front-end's SDL session: which of SDL's video drivers may start (only those of the
// desktops the environment names), SDL's video itself, and the window: one of our own, full
// screen or not, or an X window someone else made; with one of SDL's renderers where a GPU
// draws for it, and without one, drawn in its own pixels, where only the CPU would.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/frontends/window/stretch.h"

namespace platform::window {

class Session {
  public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Called by the front-end's open(), and by enter_graphics() after a leave_graphics():
    // starts SDL's video on the desktop the environment names and makes the window, hidden,
    // with a renderer where one draws on a GPU; foreign_window, when not 0, is the X window
    // drawn into instead. False, with a one-line message, when the desktop does not answer or
    // answers only through one of SDL's stand-ins that show nothing; SDL is stopped again then.
    bool start(bool fullscreen, uint64_t foreign_window, std::string& message);

    // Called when the graphics mode is given back: destroys the renderer and the window (a
    // foreign window is only let go of) and stops SDL. Safe to call when nothing was started.
    void stop();

    // Called when the connection to the display is gone: forgets the window and the renderer
    // without a call to SDL or X, which would wait for ever on the dead connection.
    void abandon();

    // Called when the window is first shown: maps a window of our own; full screen hides the
    // pointer too. A window drawn in its own pixels is given a black background first: true
    // then, and the display itself paints black whatever of the window comes into view, so
    // that nothing black need be drawn there, for the first picture or after an exposure.
    bool show();

    bool started() const { return started_; }
    SDL_Window* window() const { return window_; }
    // nullptr where the window is drawn in its own pixels.
    SDL_Renderer* renderer() const { return renderer_; }
    bool foreign() const { return foreign_ != 0; }
    // Where the window is drawn in its own pixels: whose scaling they repeat, that of the
    // renderer SDL would have drawn with. Known once start() has made the window.
    StretchRule stretch_rule() const { return stretch_rule_; }

  private:
    bool create_window(std::string& message);
    bool choose_renderer(std::string& message);

    bool started_ = false;
    bool fullscreen_ = false;
    uint64_t foreign_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    StretchRule stretch_rule_ = StretchRule::software_renderer;
};

// Whether an OpenGL that names itself so (its GL_RENDERER string) draws on the CPU: Mesa's
// llvmpipe, softpipe and swrast, and the other software rasterizers that virtual machines and
// remote desktops have.
bool software_opengl(const char* renderer_name);

}  // namespace platform::window
