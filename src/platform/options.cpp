#include "platform/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/frontends/table.h"
#include "platform/recording_pace.h"

namespace platform {

namespace {

// One row per option: --help is printed from this table, so it cannot fall out of step. A name
// may have two rows, one with a value and one without (--fps=N and the bare --fps).
struct OptionRow {
    const char* name;
    const char* value;  // nullptr for an option that takes no value
    const char* help;
    // Called with an empty value for an option that takes none; nullptr for --help and --version,
    // which decide the outcome rather than an option.
    bool (*apply)(std::string_view value, Options& options);
    // Where the values come from elsewhere (the front-end table): what to show for them.
    std::string (*values)() = nullptr;
};

template <typename Enum, size_t count>
bool choose(std::string_view value, const std::pair<const char*, Enum> (&choices)[count],
            Enum& result) {
    for (const auto& [name, choice] : choices) {
        if (value == name) {
            result = choice;
            return true;
        }
    }
    return false;
}

// A whole decimal number from low to high, nothing else around it. Leading zeros may be as
// many as they like: the value stops at the first digit that takes it past high, long before
// it could overflow.
bool whole_number(std::string_view value, unsigned long long low, unsigned long long high,
                  unsigned long long& result) {
    if (value.empty()) {
        return false;
    }
    result = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<unsigned>(c - '0');
        if (result > high) {
            return false;
        }
    }
    return result >= low;
}

std::string display_choices() {
    std::string choices = automatic_display;
    for (const FrontEndRow& row : front_end_table()) {
        if (row.name != nullptr && row.create != nullptr) {
            choices += std::string("|") + row.name;
        }
    }
    return choices;
}

// The value an option takes, as --help and the messages show it.
std::string value_text(const OptionRow& row) {
    return row.values != nullptr ? row.values() : std::string(row.value);
}

bool takes_value(const OptionRow& row) {
    return row.value != nullptr || row.values != nullptr;
}

// The names come from the front-end table: every row --display can name, built or not, so that
// a build without one can say so rather than call it unknown.
bool apply_display(std::string_view value, Options& options) {
    if (value != automatic_display && find_front_end(value) == nullptr) {
        return false;
    }
    options.display = value;
    return true;
}

bool apply_adapter(std::string_view value, Options& options) {
    static constexpr std::pair<const char*, AdapterKind> choices[] = {{"vga", AdapterKind::vga},
                                                                      {"ega", AdapterKind::ega},
                                                                      {"cga", AdapterKind::cga},
                                                                      {"mono", AdapterKind::mono}};
    return choose(value, choices, options.adapter);
}

bool apply_fps(std::string_view value, Options& options) {
    unsigned long long rate = 0;
    if (!whole_number(value, 10, 240, rate)) {
        return false;
    }
    options.fps = static_cast<int>(rate);
    return true;
}

bool apply_seed(std::string_view value, Options& options) {
    unsigned long long seed = 0;
    if (!whole_number(value, 0, 4294967295ull, seed)) {
        return false;
    }
    options.seed = static_cast<uint32_t>(seed);
    return true;
}

bool apply_seconds(std::string_view value, Options& options) {
    std::string text(value);
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(text.c_str(), &end);
    // Up to a year of virtual time; more would only overflow the counts of a run.
    if (errno != 0 || *end != '\0' || !(seconds > 0) || seconds > 31536000.0) {
        return false;
    }
    options.seconds = seconds;
    return true;
}

bool apply_time(std::string_view value, Options& options) {
    if (value.size() != 8 || value[2] != ':' || value[5] != ':') {
        return false;
    }
    unsigned long long hours = 0, minutes = 0, seconds = 0;
    if (!whole_number(value.substr(0, 2), 0, 23, hours) ||
        !whole_number(value.substr(3, 2), 0, 59, minutes) ||
        !whole_number(value.substr(6, 2), 0, 59, seconds)) {
        return false;
    }
    options.start_time = static_cast<int>(hours * 3600 + minutes * 60 + seconds);
    return true;
}

// A file named by an option: anything but nothing.
bool take_path(std::string_view value, std::string& path) {
    if (value.empty()) {
        return false;
    }
    path = value;
    return true;
}

bool apply_snapshot(std::string_view value, Options& options) {
    return take_path(value, options.snapshot_path);
}

bool apply_trace(std::string_view value, Options& options) {
    return take_path(value, options.trace_path);
}

bool apply_record(std::string_view value, Options& options) {
    return take_path(value, options.record_path);
}

bool apply_record_fps(std::string_view value, Options& options) {
    unsigned long long rate = 0;
    if (!whole_number(value, 1, max_recording_fps, rate)) {
        return false;
    }
    options.record_fps = static_cast<int>(rate);
    return true;
}

bool apply_record_limit(std::string_view value, Options& options) {
    unsigned long long megabytes = 0;
    if (!whole_number(value, 1, 100000, megabytes)) {
        return false;
    }
    options.record_limit_megabytes = static_cast<int>(megabytes);
    return true;
}

bool apply_cells(std::string_view value, Options& options) {
    static constexpr std::pair<const char*, CellStyle> choices[] = {{"braille", CellStyle::braille},
                                                                    {"blocks", CellStyle::blocks},
                                                                    {"ascii", CellStyle::ascii}};
    CellStyle style{};
    if (!choose(value, choices, style)) {
        return false;
    }
    options.cells = style;
    return true;
}

bool apply_colours(std::string_view value, Options& options) {
    static constexpr std::pair<const char*, ColourDepth> choices[] = {
        {"24bit", ColourDepth::truecolour},
        {"256", ColourDepth::colours256},
        {"16", ColourDepth::colours16},
        {"mono", ColourDepth::mono}};
    return choose(value, choices, options.colours);
}

bool apply_terminal_fps(std::string_view value, Options& options) {
    unsigned long long rate = 0;
    if (!whole_number(value, 1, 240, rate)) {
        return false;
    }
    options.terminal_fps = static_cast<int>(rate);
    return true;
}

bool apply_scale(std::string_view value, Options& options) {
    static constexpr std::pair<const char*, ScaleMode> choices[] = {{"nearest", ScaleMode::nearest},
                                                                    {"sharp", ScaleMode::sharp},
                                                                    {"smooth", ScaleMode::smooth}};
    return choose(value, choices, options.scale);
}

bool apply_window_id(std::string_view value, Options& options) {
    std::string text(value);
    // strtoull would also take leading blanks and a sign, and " -1" would wrap to the largest
    // id; an id is written as a number and nothing else.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long id = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || id == 0) {
        return false;
    }
    options.window_id = id;
    return true;
}

bool apply_window(std::string_view, Options& options) {
    options.display = "window";
    return true;
}

// Screen-saver daemons pass --root to every program they run, meaning "draw where the daemon
// says": the daemon's window is named by XSCREENSAVER_WINDOW, which the window front-end reads
// whatever the arguments. So the option is taken and changes nothing.
bool apply_root(std::string_view, Options&) {
    return true;
}

bool apply_show_frame_rate(std::string_view, Options& options) {
    options.show_frame_rate = true;
    return true;
}

constexpr OptionRow option_table[] = {
    {"display", nullptr,
     "where the picture goes (default auto: a window on a desktop, else this terminal, else none)",
     apply_display, display_choices},
    {"adapter", "vga|ega|cga|mono", "the monitor the emulated PC reports (default vga)",
     apply_adapter},
    {"fps", "N", "retrace rate of the emulated display, 10 to 240 (default 60)", apply_fps},
    {"seed", "N", "seed the random numbers with N, 0 to 4294967295, instead of the time",
     apply_seed},
    {"seconds", "S", "end after S seconds (headless: of virtual time), as if a key was pressed",
     apply_seconds},
    {"time", "HH:MM:SS", "headless: where the virtual BIOS clock starts (default now)", apply_time},
    {"snapshot", "FILE.png", "write the last picture shown, as a 4:3 display shows it",
     apply_snapshot},
    {"trace", "FILE", "write each graphics, keyboard and clock operation, one a line", apply_trace},
    {"record", "FILE.gif", "record every picture shown as a looping animated GIF, at its speed",
     apply_record},
    {"record-fps", "N", "frames a second the recording takes, 1 to 50 (default 30)",
     apply_record_fps},
    {"record-limit", "MB", "add no frames past MB megabytes, 1 to 100000 (default 100)",
     apply_record_limit},
    {"cells", "braille|blocks|ascii",
     "terminal: draw with braille dots, half blocks or plain ASCII (default braille, or ascii "
     "where the locale is not UTF-8)",
     apply_cells},
    {"colours", "24bit|256|16|mono", "terminal: colour depth (default from COLORTERM/terminfo)",
     apply_colours},
    {"terminal-fps", "N",
     "terminal: at most N pictures a second, 1 to 240 (default 30); the motions keep --fps",
     apply_terminal_fps},
    {"scale", "nearest|sharp|smooth", "window: how the 4:3 picture is scaled (default nearest)",
     apply_scale},
    {"window", nullptr, "the same as --display=window", apply_window},
    {"window-id", "ID", "window: draw into this existing X window (also XSCREENSAVER_WINDOW)",
     apply_window_id},
    {"root", nullptr, "screen savers: draw where the daemon says (XSCREENSAVER_WINDOW)",
     apply_root},
    {"fps", nullptr, "show the frame rate on the picture (--fps N with digits is the rate)",
     apply_show_frame_rate},
    {"help", nullptr, "show this help and exit", nullptr},
    {"version", nullptr, "show the version and exit", nullptr},
};

// X programs, screen-saver hacks among them, take their options with one dash as well as two, and
// screen-saver daemons and their settings dialogs pass these either way. No other word that begins
// with one dash is taken: it belongs to the command tail, where "-h" is an error of its own.
constexpr std::string_view single_dash_names[] = {"root", "window", "window-id", "fps"};

bool is_single_dash_option(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') {
        return false;
    }
    std::string_view name = argument.substr(1, argument.find('=') - 1);
    for (std::string_view candidate : single_dash_names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

bool digits_only(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

const OptionRow* find_row(std::string_view name, bool with_value) {
    for (const OptionRow& row : option_table) {
        if (name == row.name && takes_value(row) == with_value) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

ParseOutcome parse_options(int argc, const char* const* argv, Options& options,
                           std::string& message) {
    ParseOutcome outcome = ParseOutcome::run;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::string_view name;
        if (argument.substr(0, 2) == "--") {
            name = argument.substr(2);
        } else if (is_single_dash_option(argument)) {
            name = argument.substr(1);
        } else {
            options.program_arguments.emplace_back(argument);
            continue;
        }
        std::string_view value;
        bool has_value = false;
        if (size_t equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            has_value = true;
        }
        const OptionRow* valued = find_row(name, true);
        const OptionRow* bare = find_row(name, false);
        if (valued == nullptr && bare == nullptr) {
            message = "unknown option '--" + std::string(name) + "' (see --help)";
            return ParseOutcome::error;
        }
        if (has_value && valued == nullptr) {
            message = "option '--" + std::string(name) + "' takes no value";
            return ParseOutcome::error;
        }
        options.given_options.emplace_back(name);
        const OptionRow* row = bare;
        if (has_value) {
            row = valued;
        } else if (valued != nullptr) {
            // A name with both forms takes the next argument only when it is a number: "--fps 30"
            // is a rate, while the "--fps" that a daemon puts anywhere is the bare form.
            const bool next_is_value =
                i + 1 < argc && (bare == nullptr || digits_only(std::string_view(argv[i + 1])));
            if (next_is_value) {
                row = valued;
                value = argv[++i];
            } else if (bare == nullptr) {
                message =
                    "option '--" + std::string(name) + "' needs a value: " + value_text(*valued);
                return ParseOutcome::error;
            }
        }
        if (row->apply == nullptr) {
            // --help wins over --version, and both over running, whatever their order.
            if (name == "help") {
                outcome = ParseOutcome::show_help;
            } else if (outcome != ParseOutcome::show_help) {
                outcome = ParseOutcome::show_version;
            }
            continue;
        }
        if (!row->apply(value, options)) {
            message = "option '--" + std::string(name) + "' does not take '" + std::string(value) +
                      "': expected " + value_text(*row);
            return ParseOutcome::error;
        }
    }
    return outcome;
}

std::string help_text() {
    constexpr size_t help_indent = 32;
    constexpr size_t help_width = 80 - help_indent;
    std::string text =
        "Usage: wirescape [OPTION]... [/T n] [/W n] [/D n] [/S]\n"
        "Endless 3D wireframe scenes in perspective, until a key is pressed.\n"
        "\n"
        "Switches (letters in either case, blanks anywhere):\n"
        "  /T n   seconds a scene is shown, 5 to 120 (default 30)\n"
        "  /W n   horizontal scale in hundredths of the vertical, 50 to 300\n"
        "         (default by video mode: 100 VGA, 137 EGA, 240 CGA)\n"
        "  /D n   strength of the perspective, 0 (none) to 20 (default 4)\n"
        "  /S     first set width and depth with the arrow keys on a cube; End goes on\n"
        "\n"
        "Options:\n";
    for (const OptionRow& row : option_table) {
        std::string left = std::string("  --") + row.name;
        if (takes_value(row)) {
            left += "=" + value_text(row);
        }
        if (left.size() < help_indent) {
            left.resize(help_indent, ' ');
        } else {
            left += "\n" + std::string(help_indent, ' ');
        }
        // Wrapped at word boundaries, so that the help fits an 80-column terminal.
        std::string_view help = row.help;
        while (help.size() > help_width) {
            size_t cut = help.rfind(' ', help_width);
            text += left + std::string(help.substr(0, cut)) + "\n";
            left.assign(help_indent, ' ');
            help.remove_prefix(cut + 1);
        }
        text += left + std::string(help) + "\n";
    }
    text +=
        "\n"
        "A value may follow its option after a blank (--fps 30). As screen-saver daemons\n"
        "pass them, -root, -window, -window-id and -fps are taken with one dash too.\n"
        "\n"
        "Exit status: 0 after a key, 1 after a switch error, without a suitable display,\n"
        "or when an output could not be written or the display was lost, 2 after a wrong\n"
        "option, 128 + N after signal N.\n";
    return text;
}

std::string build_command_tail(const std::vector<std::string>& arguments) {
    // DOS keeps at most 127 characters of tail, and the carriage return after them.
    constexpr size_t tail_capacity = 127;
    std::string tail;
    for (const std::string& argument : arguments) {
        tail += ' ';
        tail += argument;
    }
    if (tail.size() > tail_capacity) {
        tail.resize(tail_capacity);
    }
    tail += '\r';
    return tail;
}

}  // namespace platform
