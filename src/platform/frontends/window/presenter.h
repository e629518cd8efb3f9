// The window front-end's presenters: what turns each shown picture into what the window shows,
// the 4:3 area with black bars, scaled as --scale says, and shows it at the retrace. A picture
// whose serial has not moved costs nothing; one that has costs what changed in it.
//
// Two kinds, as the session found the window: where a GPU draws, the picture goes into a
// texture of one of SDL's renderers, a changed rectangle at a time, and the GPU stretches it
// over the window; where nothing but the CPU would draw (no GPU, or an OpenGL that runs on the
// CPU, as virtual machines and remote desktops have), the presenter scales only what changed
// into the window's own pixels and sends only those rectangles to the display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/adapter.h"
#include "platform/frontends/window/stretch.h"
#include "platform/options.h"

namespace platform::window {

class Presenter {
  public:
    virtual ~Presenter() = default;

    // Called when a graphics mode is entered: the next picture is taken in whole.
    void prepare() { known_ = false; }

    // Called with every shown picture, the window hidden or not: takes in what changed since
    // the last one (all of it after prepare(), or when its height changes). Whether anything
    // did; false too when nothing could be taken in, and then the next picture is taken whole.
    bool update(const Picture& picture);

    // Called when the window was exposed or resized: the next draw() draws all of it.
    virtual void redraw_all() = 0;

    // Called when the window has just been mapped or exposed, and the display itself painted
    // black whatever of it came into view, while the rest still shows what was drawn: the next
    // draw() draws what of the picture is not black, with what changed. What draws the whole
    // window at every picture takes it as redraw_all().
    virtual void redraw_over_black() { redraw_all(); }

    // Called when the window is to show what update() took in, or a new frame-rate figure:
    // draws what changed since the last draw, and over it, in the top left corner of the
    // window, the frame rate when it is 0 or more. Nothing before a picture has been taken in.
    virtual void draw(int frame_rate) = 0;

    // Called at the retrace that follows a draw(): puts what was drawn on the screen.
    virtual void present() = 0;

    // Called before the renderer and the window are destroyed: lets go of what was made on
    // them.
    virtual void release() = 0;

    // Called when the connection to the display is gone: forgets everything without a call
    // to SDL.
    virtual void abandon() = 0;

  protected:
    // Called by update() with the picture and the rectangles of it to take in, or the whole
    // when changes.whole says so. False when they could not be.
    virtual bool take(const Picture& picture, const PictureChanges& changes) = 0;

  private:
    // The picture last taken in: its serial and height.
    bool known_ = false;
    uint64_t serial_ = 0;
    int height_ = 0;
};

// Called when the session has made the window with a renderer on a GPU.
std::unique_ptr<Presenter> make_renderer_presenter(ScaleMode scale, SDL_Renderer* renderer,
                                                   SDL_Window* window);

// Called when the session has made the window without a renderer: the window's own pixels,
// scaled as rule's renderer (the one SDL would have drawn with, Session::stretch_rule()) did.
std::unique_ptr<Presenter> make_surface_presenter(ScaleMode scale, StretchRule rule,
                                                  SDL_Window* window);

}  // namespace platform::window
