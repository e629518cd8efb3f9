// The PC keyboard as the window front-end sees it: an SDL key press, with the modifiers held,
// becomes the BIOS code (scan code x 256 + character) the PC's keyboard service gave for it.
// Only which PC key each SDL key is is said here; the codes are the PC keyboard's (pc_keys.h).
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

namespace platform::window {

// Called for every key press, repeats included, as on the PC. 0 for a press the BIOS puts no
// code in its buffer for: a modifier, a lock key or a key the PC keyboard does not have.
// Characters follow the desktop's layout; Shift gives the US keyboard's shifted characters.
uint16_t bios_code_for_key(SDL_Keycode key, uint16_t modifiers);

}  // namespace platform::window
