#include "platform/frontends/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace platform::terminal {

int terminfo_load(const char* type, int descriptor) {
    int error = 0;
    if (setupterm(type, descriptor, &error) == OK) {
        return 1;
    }
    return error == -1 ? -1 : 0;
}

std::string terminfo_string(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

bool terminfo_flag(const char* name) { return tigetflag(name) > 0; }

int terminfo_number(const char* name) { return tigetnum(name); }

std::string terminfo_expand(const std::string& pattern, int first, int second) {
    if (pattern.empty()) {
        return {};
    }
    const char* result = tiparm(pattern.c_str(), first, second);
    return result != nullptr ? result : std::string{};
}

}  // namespace platform::terminal
