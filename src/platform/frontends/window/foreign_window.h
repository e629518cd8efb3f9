// Drawing into a window someone else made: --window-id, or the window a screen-saver daemon
// names in XSCREENSAVER_WINDOW for the program it runs.
#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <string>

namespace platform::window {

// Called by open(): the X window the picture goes into, 0 for a window of our own. The option
// comes first; the variable is read as the option is (decimal, or hexadecimal after 0x, as the
// daemons write it). False, with a message, when the variable holds no window id.
bool foreign_window_id(uint64_t option, const char* variable, uint64_t& id, std::string& message);

// Called by open() before SDL is started on the window: asks the X server named by DISPLAY
// whether this window exists. SDL would end the process on the X error a missing one gives.
// The X library is loaded for this question only, as SDL loads it, so nothing is linked in.
bool x11_window_exists(uint64_t id, std::string& message);

// Called by open() once SDL has taken the window on: asks the X server to tell SDL, too, when
// the window is resized or uncovered (SDL does not ask for a window it did not make), so the
// picture follows its owner's changes of size. Adds to what SDL asked for, taking nothing away.
void follow_foreign_window(SDL_Window* window);

}  // namespace platform::window
