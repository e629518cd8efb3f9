// The front-end table: the one place that knows every front-end. --display=auto tries the rows
// in this order and takes the first whose display is reachable; a row without a reachability
// test is never chosen by auto. The last row, no display at all, is always reachable: it shows
// a monochrome monitor, so the program says what it always said where no suitable display is
// present. Front-ends this build was made without keep their rows, so that asking for one
// gets one line that says so.
#include "platform/frontends/table.h"

#include <cstdlib>
#include <iterator>

#include "platform/frontends/headless/headless.h"
#if WIRESCAPE_WITH_TERMINAL
#include "platform/frontends/terminal/terminal_front_end.h"
#endif
#if WIRESCAPE_WITH_WINDOW
#include "platform/frontends/window/window.h"
#endif
#if WIRESCAPE_WITH_WEB
#include "platform/frontends/web/web_front_end.h"
#endif

namespace platform {

namespace {

#if WIRESCAPE_WITH_WINDOW
constexpr auto window_reachable_here = window_reachable;
constexpr auto make_window = make_window_front_end;
constexpr auto make_fullscreen = make_fullscreen_front_end;
#else
constexpr bool (*window_reachable_here)(const Options&) = nullptr;
constexpr std::unique_ptr<FrontEnd> (*make_window)() = nullptr;
constexpr std::unique_ptr<FrontEnd> (*make_fullscreen)() = nullptr;
#endif
#if WIRESCAPE_WITH_WEB
constexpr auto make_web = make_web_front_end;
#else
constexpr std::unique_ptr<FrontEnd> (*make_web)() = nullptr;
#endif
#if WIRESCAPE_WITH_TERMINAL
constexpr auto terminal_reachable_here = terminal_reachable;
constexpr auto make_terminal = make_terminal_front_end;
#else
constexpr bool (*terminal_reachable_here)(const Options&) = nullptr;
constexpr std::unique_ptr<FrontEnd> (*make_terminal)() = nullptr;
#endif

bool always_reachable(const Options&) {
    return true;
}

constexpr const char* window_needs = "SDL2";
constexpr const char* terminal_needs = "terminfo";
constexpr const char* web_needs = "emscripten";

// A page has no files to write and no other display to choose; its scaling is the window's.
constexpr const char* web_options[] = {"adapter", "fps",   "seed", "seconds",
                                       "time",    "scale", nullptr};

constexpr FrontEndRow front_ends[] = {
    {"window", window_reachable_here, make_window, ClockPolicy::real, window_needs, "window-id",
     "XSCREENSAVER_WINDOW", nullptr},
    {"fullscreen", nullptr, make_fullscreen, ClockPolicy::real, window_needs, "window-id",
     "XSCREENSAVER_WINDOW", nullptr},
    {"terminal", terminal_reachable_here, make_terminal, ClockPolicy::real, terminal_needs, nullptr,
     nullptr, nullptr},
    {"headless", nullptr, make_headless_front_end, ClockPolicy::virtual_time, nullptr, nullptr,
     nullptr, nullptr},
    // A web browser's page: the real clock, and a repeatable run when --time is given.
    {"web", nullptr, make_web, ClockPolicy::virtual_when_time_given, web_needs, nullptr, nullptr,
     web_options},
    {nullptr, always_reachable, make_no_display_front_end, ClockPolicy::real, nullptr, nullptr,
     nullptr, nullptr},
};

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string built_without(const FrontEndRow& row, const std::string& what) {
    return what + ": this wirescape was built without the " + row.name + " display (" +
           row.missing + ")";
}

bool listed(const char* const* names, const std::string& name) {
    for (; *names != nullptr; ++names) {
        if (name == *names) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const FrontEndRow> front_end_table() {
    return front_ends;
}

const FrontEndRow* find_front_end(std::string_view name) {
    for (const FrontEndRow& row : front_ends) {
        if (row.name != nullptr && name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

const FrontEndRow* choose_front_end(const Options& options, std::string& message) {
    // An option or variable that only a front-end this build lacks would take.
    for (const FrontEndRow& row : front_ends) {
        if (row.create != nullptr || row.own_option == nullptr) {
            continue;
        }
        if (options.given(row.own_option)) {
            message = built_without(row, std::string("--") + row.own_option);
            return nullptr;
        }
        if (row.own_variable != nullptr && variable_set(row.own_variable)) {
            message = built_without(row, row.own_variable);
            return nullptr;
        }
    }
    const FrontEndRow* chosen = nullptr;
    if (options.display == automatic_display) {
        for (const FrontEndRow& row : front_ends) {
            if (row.create != nullptr && row.reachable != nullptr && row.reachable(options)) {
                chosen = &row;
                break;
            }
        }
    } else {
        chosen = find_front_end(options.display);
        if (chosen == nullptr) {
            message = "no such display '" + options.display + "'; see --help";
            return nullptr;
        }
        if (chosen->create == nullptr) {
            message = built_without(*chosen, "--display=" + options.display);
            return nullptr;
        }
    }
    if (!row_takes_options(*chosen, options, message)) {
        return nullptr;
    }
    if (options.start_time && chosen->clock == ClockPolicy::real) {
        message = "option '--time' needs --display=headless: other displays run on the real clock";
        return nullptr;
    }
    return chosen;
}

bool row_takes_options(const FrontEndRow& row, const Options& options, std::string& message) {
    if (row.options == nullptr) {
        return true;
    }
    for (const std::string& given : options.given_options) {
        if (!listed(row.options, given)) {
            std::string taken;
            for (const char* const* name = row.options; *name != nullptr; ++name) {
                taken += std::string(taken.empty() ? "--" : ", --") + *name;
            }
            message = "option '--" + given + "' is not for the " + row.name +
                      " display, which takes " + taken;
            return false;
        }
    }
    return true;
}

}  // namespace platform
