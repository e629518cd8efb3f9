// What the window front-end asks of the X server itself, on SDL's own connection, where SDL
// does not ask it the way this program needs.
#pragma once

#include <SDL_video.h>

namespace platform::window {

// Called for a full-screen window of our own on X, made borderless over the whole display and
// not yet shown: asks the window manager, as its window-state convention says to ask before a
// window is mapped, to show it full screen. SDL's own full screen asks only after mapping and
// then waits a tenth of a second for the window manager to answer, on the way in and again on
// the way out; where no window manager answers (a bare X server, a kiosk) that is a tenth of a
// second the first picture waits. Nothing is asked where the window is not an X window.
void ask_for_full_screen(SDL_Window* window);

// Called before a renderer is made for a window of SDL's own choosing: whether the X server
// offers its clients direct rendering, through which alone a GPU draws for them (DRI3, DRI2,
// or NVIDIA's own). Without it every OpenGL on this display runs on the CPU. True where the
// window is not an X window: nothing is known of it then.
bool x_direct_rendering_offered(SDL_Window* window);

// Called by the session for a window of our own, before it is first mapped: gives it a black
// background, which the X server paints every part of the window with as it comes into view,
// before the request that follows (SDL makes its windows with none, and what comes into view
// keeps whatever was on the screen there). The window is then all black on the screen as soon
// as it is mapped, with not a pixel of its own sent. True where it was given one: an X window
// whose pixels are colours, so that pixel 0 is black, rather than palette indices.
bool give_black_background(SDL_Window* window);

}  // namespace platform::window
