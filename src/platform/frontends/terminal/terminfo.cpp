#include "platform/frontends/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace platform::terminal {

int terminfo_load(const char* type, int descriptor) {
    // One entry at a time: the one loaded before is not needed once its strings are copied.
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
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
    // Padding ("$<5>", "$<2*/>") is for terminals on slow serial lines that tputs would
    // delay for; written as it stands it would show as text.
    std::string text;
    for (const char* c = value; *c != '\0'; ++c) {
        if (c[0] == '$' && c[1] == '<') {
            const char* end = c + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') {
                ++end;
            }
            if (*end == '>') {
                c = end;
                continue;
            }
        }
        text += *c;
    }
    return text;
}

bool terminfo_flag(const char* name) {
    return tigetflag(name) > 0;
}

int terminfo_number(const char* name) {
    return tigetnum(name);
}

std::string terminfo_expand(const std::string& pattern, int first, int second) {
    if (pattern.empty()) {
        return {};
    }
    const char* result = tiparm(pattern.c_str(), first, second);
    return result != nullptr ? result : std::string{};
}

}  // namespace platform::terminal
