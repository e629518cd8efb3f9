// What the X server says of the end of the display and of the window drawn into. SDL leaves both
// to the X library, whose own handlers end the process with exit(): its static destructors then
// tear SDL down on a dead connection, which waits for ever, and an error about a window another
// client destroyed kills a run that should only end. The library is the one SDL loads, reached
// by name, so nothing of X is linked in.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::window {

// Called by the front-end before SDL's video starts on X: the X library's handlers for a broken
// connection and for errors become these. on_lost is called, once, from inside the X library
// when the connection to the server breaks, and must not return: the library would end the
// process itself. Errors about anything but the watched window go on to the handler that was
// there before. False when there is no X library; then nothing is watched.
bool watch_x_display(void (*on_lost)());

// Called when SDL has the window to draw into: errors the server reports about it are recorded,
// not fatal, and its DestroyNotify counts, until the next call. Also asks SDL to pass on the
// server's own events, so that note_x_event() sees them.
void watch_x_window(SDL_Window* window);

// Called with every SDL_SYSWMEVENT: notes the watched window's DestroyNotify.
void note_x_event(const SDL_SysWMmsg* message);

// Whether the server has said that the watched window is gone: destroyed by its owner or by
// another client, or with its owner's connection.
bool x_window_gone();

}  // namespace platform::window
