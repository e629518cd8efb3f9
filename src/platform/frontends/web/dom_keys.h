// The PC keyboard as a web page sees it: a keydown event, with the modifiers it reports, becomes
// the BIOS code (scan code x 256 + character) the PC's keyboard service gave for it. Only which
// PC key each of the browser's keys is is said here; the codes are the PC keyboard's
// (pc_keys.h). Plain C++, so that it is tested with the native build.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::web {

// The modifier states of a keydown event (getModifierState), as the page passes them on.
inline constexpr unsigned dom_shift = 1;
inline constexpr unsigned dom_control = 2;
inline constexpr unsigned dom_alt = 4;
inline constexpr unsigned dom_caps_lock = 8;
inline constexpr unsigned dom_num_lock = 16;
inline constexpr unsigned dom_alt_graph = 32;

// Called for every keydown event, repeats included, as on the PC: code is the event's code
// (which key it is, by its place: "Numpad8"), key its key (what it types or does, as the layout
// and the modifiers make it: "8", "A", "ArrowUp"). 0 for a press the BIOS puts no code in its
// buffer for: a modifier, a lock key, a dead key or a key the PC keyboard does not have.
// Characters follow the layout, with Shift already applied to them by it.
uint16_t bios_code_for_dom_key(std::string_view code, std::string_view key, unsigned modifiers);

}  // namespace platform::web
