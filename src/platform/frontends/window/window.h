// The window front-end: the picture in a desktop window, on the whole display, or in an X
// window someone else made (a screen saver's), through SDL2.
//
// The picture always fills a 4:3 area, as the original monitor showed every mode, with black
// bars where the window has another shape; --scale says how it is enlarged. A picture is drawn
// only where it changed, and not at all when it did not (presenter.h). Pictures are
// presented at the emulated display's retrace, --fps times a second on the monotonic clock, or
// at the desktop's own retrace where that is measured to come at the same pace. Keys become BIOS
// codes; closing the window ends the program as a key does, and so does its end at another
// client's hands or with its owner's. A broken connection to the display ends the run with one
// line, status 1, its outputs written but nothing of the dead display touched. The frame rate,
// when asked for, is drawn in the window's top left corner, never into the picture.
//
// WIRESCAPE_PRESENT_LOG=FILE writes the monotonic time of every present, in nanoseconds, one a
// line, to FILE when the window closes: the measure of how even the pictures come.
#pragma once

#include <memory>

#include "platform/frontend.h"

namespace platform {

// For the front-end table. The window: resizable, 960 x 720 to start with. Full screen: the
// display the pointer is on, at the resolution it has, with the pointer hidden.
std::unique_ptr<FrontEnd> make_window_front_end();
std::unique_ptr<FrontEnd> make_fullscreen_front_end();

// For --display=auto: a graphical desktop is named (DISPLAY or WAYLAND_DISPLAY) and SDL's video
// starts on it, not on one of its stand-ins that show nothing. SDL is stopped again afterwards.
bool window_reachable(const Options& options);

}  // namespace platform
