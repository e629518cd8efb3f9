// The codes of a terminal whose terminfo entry the benchmarks read, with a stand-in for an
// xterm where the entry is missing; raw output, as the terminal front-end sets the terminal.
#pragma once

#include <string>

#include "platform/frontends/terminal/terminal_capabilities.h"

inline platform::terminal::TerminalCodes benchmark_terminal_codes(const char* terminal) {
    platform::terminal::TerminalCapabilities capabilities;
    std::string message;
    if (!platform::terminal::load_terminal_capabilities(terminal, -1, capabilities, message)) {
        capabilities.cursor_address = "\x1b[%i%p1%d;%p2%dH";
        capabilities.cursor_right = "\x1b[%p1%dC";
        capabilities.clear_screen = "\x1b[H\x1b[2J";
        capabilities.default_colours = "\x1b[39;49m";
        capabilities.max_colours = 256;
    }
    platform::terminal::TerminalCodes codes(capabilities);
    codes.set_output_raw(true);
    return codes;
}
