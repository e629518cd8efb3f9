// The headless front-end: nothing is shown, and the clock is virtual (its table row says so).
// Each retrace moves the BIOS clock on by exactly 1/fps of a second from --time (or now), so a
// run with the same --seed and --time is the same run every time, and ten minutes of scenes take
// far less wall time. Keys come from standard input when it is not a terminal, in terminal
// style: "\e[A" up, "\e[B" down, "\e[C" right, "\e[D" left, "\e[F" End, any other byte a key of
// its own. Standard input is read only while the keyboard buffer has room, so input is never
// read faster than the program takes its keys.
//
// No display at all: the row --display=auto falls back to. The emulated PC has only a
// monochrome monitor, so the program says what it always said where no suitable display is
// present; no key ever comes.
#pragma once

#include <memory>
#include <string>

#include "platform/frontend.h"

namespace platform {

std::unique_ptr<FrontEnd> make_headless_front_end();
std::unique_ptr<FrontEnd> make_no_display_front_end();

// Turns terminal-style bytes into BIOS key codes, while the keyboard has room. Bytes that may
// still begin an escape sequence stay in pending until more arrive, or until at_end says no
// more will; so do bytes for which the keyboard had no room.
void decode_headless_keys(std::string& pending, bool at_end, KeyboardBuffer& keyboard);

}  // namespace platform
