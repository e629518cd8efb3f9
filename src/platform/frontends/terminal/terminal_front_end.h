// The terminal front-end: the picture in the text terminal the program was started from, over
// SSH too, drawn in braille dots, half blocks or plain ASCII, and the keyboard read from it in
// raw mode.
//
// It takes the terminal over when the program selects a graphics mode (alternate screen,
// hidden cursor, raw mode) and gives it back exactly as it was on every way out: a key, a
// start-up message, the ending signals, a fault, and a stop (SIGTSTP), after which SIGCONT
// takes it over again and repaints. A resize re-fits the picture at the next one shown.
#pragma once

#include <memory>

#include "platform/frontend.h"

namespace platform {

// For --display=auto: standard input and output are terminals that terminfo knows.
bool terminal_reachable(const Options& options);

std::unique_ptr<FrontEnd> make_terminal_front_end();

}  // namespace platform
