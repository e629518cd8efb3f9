// libFuzzer harness of the emulated PC's "--" options. It holds when:
// - no argument list crashes the parser, and an error always comes with its message;
// - every value an accepted option sets lies within that option's range;
// - a numeric option alone accepts exactly the texts its form allows (digits, and for a window
//   id also 0x with hexadecimal digits; no blanks, no signs) and sets what they say;
// - the program's arguments are the others, in order, and the command tail rebuilt from them is
//   a blank and the arguments joined by blanks, cut to 127 characters, then a carriage return.
//
// Input: the arguments, separated by NUL bytes. The first one is also tried as the value of
// each numeric option on its own.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/frontends/table.h"
#include "platform/options.h"

namespace {

using platform::Options;
using platform::ParseOutcome;

constexpr size_t tail_capacity = 127;
constexpr double longest_run_seconds = 31536000.0;  // a year
constexpr int seconds_per_day = 86400;

ParseOutcome parse(const std::vector<std::string>& arguments, Options& options,
                   std::string& message) {
    std::vector<const char*> argv{"wirescape"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return platform::parse_options(static_cast<int>(argv.size()), argv.data(), options, message);
}

bool all_of(const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// The value a plain decimal text gives, or nothing when it is not one or passes limit.
std::optional<unsigned long long> decimal(const std::string& text, unsigned long long limit) {
    if (!all_of(text, "0123456789")) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (char digit : text) {
        value = value * 10 + static_cast<unsigned>(digit - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

// A window id as C writes a number: decimal, 0x and hexadecimal digits, or 0 and octal digits.
std::optional<unsigned long long> window_id(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    int base = 10;
    std::string digits = text;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
        if (!all_of(digits, "0123456789abcdefABCDEF")) {
            return std::nullopt;
        }
    } else if (text[0] == '0') {
        base = 8;
        if (!all_of(text, "01234567")) {
            return std::nullopt;
        }
    } else if (!all_of(text, "0123456789")) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (char c : digits) {
        const unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (value > (~0ull - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value == 0 ? std::nullopt : std::optional(value);
}

void check_ranges(const Options& options, ParseOutcome outcome) {
    fuzz::check(options.fps >= 10 && options.fps <= 240, "--fps outside 10 to 240");
    if (options.seconds) {
        fuzz::check(std::isfinite(*options.seconds) && *options.seconds > 0 &&
                        *options.seconds <= longest_run_seconds,
                    "--seconds outside its range");
    }
    if (options.start_time) {
        fuzz::check(*options.start_time >= 0 && *options.start_time < seconds_per_day,
                    "--time outside the day");
        // The table decides what a named display's clock is; auto would probe the desktop.
        if (outcome == ParseOutcome::run && options.display != platform::automatic_display) {
            std::string message;
            const platform::FrontEndRow* row = platform::choose_front_end(options, message);
            fuzz::check(row == nullptr || row->clock != platform::ClockPolicy::real,
                        "--time accepted for a display on the real clock");
        }
    }
}

void check_program_arguments(const std::vector<std::string>& arguments, const Options& options) {
    size_t next = 0;
    for (const std::string& kept : options.program_arguments) {
        fuzz::check(kept.rfind("--", 0) != 0 && kept != "-root",
                    "an option left among the program's arguments");
        while (next < arguments.size() && arguments[next] != kept) {
            ++next;
        }
        fuzz::check(next < arguments.size(), "a program argument out of order or made up");
        ++next;
    }
    std::string joined;
    for (const std::string& kept : options.program_arguments) {
        joined += ' ' + kept;
    }
    const std::string tail = platform::build_command_tail(options.program_arguments);
    fuzz::check(tail.size() <= tail_capacity + 1 && tail.back() == '\r',
                "a tail longer than 127 characters or without its carriage return");
    fuzz::check(tail == joined.substr(0, tail_capacity) + '\r',
                "a tail that is not the arguments joined by blanks");
}

// The first argument as the value of each numeric option, given alone.
void check_numeric_forms(const std::string& value) {
    struct Form {
        const char* name;
        std::optional<unsigned long long> (*expected)(const std::string& text);
        unsigned long long (*set)(const Options& options);
    };
    static constexpr Form forms[] = {
        {"fps",
         [](const std::string& text) {
             auto rate = decimal(text, 240);
             return rate && *rate >= 10 ? rate : std::nullopt;
         },
         [](const Options& options) { return static_cast<unsigned long long>(options.fps); }},
        {"seed", [](const std::string& text) { return decimal(text, 4294967295ull); },
         [](const Options& options) { return static_cast<unsigned long long>(*options.seed); }},
        {"window-id", window_id,
         [](const Options& options) { return static_cast<unsigned long long>(options.window_id); }},
    };
    for (const Form& form : forms) {
        Options options;
        std::string message;
        const ParseOutcome outcome =
            parse({"--" + std::string(form.name) + "=" + value}, options, message);
        const std::optional<unsigned long long> expected = form.expected(value);
        fuzz::check((outcome == ParseOutcome::run) == expected.has_value(),
                    "--" + std::string(form.name) + " accepts other texts than its form");
        if (expected) {
            fuzz::check(form.set(options) == *expected,
                        "--" + std::string(form.name) + " sets another value than its text says");
        } else {
            fuzz::check(!message.empty(), "an error without its message");
        }
    }
    Options options;
    std::string message;
    if (parse({"--seconds=" + value}, options, message) == ParseOutcome::run) {
        fuzz::check(
            all_of(value, "0123456789.") && value.find_first_of("0123456789") != std::string::npos,
            "--seconds accepts a text that is not a decimal number");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments = fuzz::split_arguments(data, size);
    check_numeric_forms(arguments.front());

    Options options;
    std::string message;
    const ParseOutcome outcome = parse(arguments, options, message);
    if (outcome == ParseOutcome::error) {
        fuzz::check(!message.empty(), "an error without its message");
        return 0;
    }
    check_ranges(options, outcome);
    check_program_arguments(arguments, options);
    return 0;
}
