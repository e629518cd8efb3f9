// The few terminfo calls the terminal front-end makes, kept apart from the rest because
// <term.h> defines a macro for every capability name (columns, clear_screen, ...).
#pragma once

#include <string>

namespace platform::terminal {

// Loads the entry of type for the terminal on descriptor. 1: loaded; 0: the type is unknown;
// -1: there is no terminfo database.
int terminfo_load(const char* type, int descriptor);
// Capabilities of the loaded entry: an empty string, false or -1 when it lacks them.
std::string terminfo_string(const char* name);
bool terminfo_flag(const char* name);
int terminfo_number(const char* name);
// A parameterised string with its parameters put in; empty when it cannot be expanded.
std::string terminfo_expand(const std::string& pattern, int first, int second = 0);

}  // namespace platform::terminal
