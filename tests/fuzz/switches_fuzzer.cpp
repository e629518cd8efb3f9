// libFuzzer harness of the program's DOS switches, run in this process on the headless machine
// with the command tail rebuilt from fuzzed arguments as the platform rebuilds it. Each run is
// checked against a model written from the switches' rules, not from the parser: the settings
// it leaves, or the two error lines (the tail echoed, then a caret under the offending character
// and the message) and exit status 1. The parser makes no graphics, keyboard or clock
// operation, and every setting it leaves lies in its range.
//
// Input: the arguments, separated by NUL bytes.
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/scene_model.h"
#include "fuzz_support.h"
#include "platform/options.h"
#include "platform/testing.h"
#include "startup/startup.h"

namespace {

struct Settings {
    int depth = 4;
    int width = 0;
    int ticks = 546;
    int adjust = 0;
    bool operator==(const Settings&) const = default;
};

struct Outcome {
    Settings settings;
    std::optional<int> exit_status;
    std::string error_output;
};

constexpr size_t tail_capacity = 127;

// What the rules say a tail gives.
Outcome expected_outcome(const std::string& tail) {
    std::string text;
    for (char c : tail) {
        if (c == '\r' || c == '\0' || text.size() == tail_capacity) {
            break;
        }
        text += c;
    }
    // Blanks, control characters and the upper half are skipped; letters count in either case.
    struct Character {
        size_t at;
        char upper;
    };
    std::vector<Character> read;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c > ' ' && c < 0x80) {
            read.push_back({i, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)});
        }
    }
    Outcome outcome;
    auto report = [&](size_t caret, const std::string& message) {
        outcome.exit_status = 1;
        outcome.error_output = text + "\n" + std::string(caret, ' ') + "^ " + message;
        return outcome;
    };
    size_t next = 0;
    for (;;) {
        if (next == read.size()) {
            return outcome;
        }
        const Character slash = read[next++];
        if (slash.upper != '/') {
            return report(slash.at, "A '/' was expected");
        }
        const char* const unknown = "Valid switches are /S, /T, /W, and /D";
        if (next == read.size()) {
            return report(text.size() - 1, unknown);
        }
        const Character letter = read[next++];
        int low = 0;
        int high = 0;
        int* setting = nullptr;
        switch (letter.upper) {
            case 'S':
                outcome.settings.adjust = 1;
                continue;
            case 'D':
                low = 0, high = 20, setting = &outcome.settings.depth;
                break;
            case 'T':
                low = 5, high = 120, setting = &outcome.settings.ticks;
                break;
            case 'W':
                low = 50, high = 300, setting = &outcome.settings.width;
                break;
            default:
                return report(letter.at, unknown);
        }
        auto is_digit = [&](size_t i) {
            return i < read.size() && read[i].upper >= '0' && read[i].upper <= '9';
        };
        if (!is_digit(next)) {
            return report(letter.at, "A number must follow this switch");
        }
        long value = 0;
        size_t last_digit_at = 0;
        while (is_digit(next)) {
            value = std::min(value * 10 + (read[next].upper - '0'), 1'000'000L);
            last_digit_at = read[next].at;
            ++next;
        }
        if (value < low || value > high) {
            return report(last_digit_at, "Valid range is " + std::to_string(low) + " thru " +
                                             std::to_string(high));
        }
        // Seconds become ticks at the double nearest 18.2, which lies just below it.
        *setting =
            letter.upper == 'T' ? static_cast<int>((91 * value - 1) / 5) : static_cast<int>(value);
    }
}

// What the program writes on standard error lands here while parse_switches runs; the
// sanitizers and failed checks report on a copy of the real standard error meanwhile.
int captured_errors = -1;
int real_standard_error = -1;

std::string take_captured_errors() {
    const off_t size = lseek(captured_errors, 0, SEEK_CUR);
    std::string text(static_cast<size_t>(size), '\0');
    if (pread(captured_errors, text.data(), text.size(), 0) != size) {
        fuzz::fail("the captured standard error cannot be read back");
    }
    return text;
}

Outcome run_parser(const std::string& tail, std::vector<std::string>& operations) {
    platform::Options options;
    options.display = "headless";
    platform::start_in_process(options, tail);
    platform::set_trace_sink([&](const std::string& line) { operations.push_back(line); });
    depth_setting = 4;
    width_setting = 0;
    tick_limit = 546;
    adjust_mode = 0;

    Outcome outcome;
    if (ftruncate(captured_errors, 0) != 0 || lseek(captured_errors, 0, SEEK_SET) != 0 ||
        dup2(captured_errors, STDERR_FILENO) < 0) {
        fuzz::fail("standard error cannot be captured");
    }
    try {
        parse_switches();
    } catch (const platform::ProgramExit& exit) {
        outcome.exit_status = exit.status;
    }
    dup2(real_standard_error, STDERR_FILENO);
    platform::set_trace_sink({});
    outcome.error_output = take_captured_errors();
    outcome.settings = {depth_setting, width_setting, tick_limit, adjust_mode};
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    real_standard_error = dup(STDERR_FILENO);
    captured_errors = memfd_create("switch-errors", 0);
    if (real_standard_error < 0 || captured_errors < 0) {
        fuzz::fail("no descriptors to capture standard error with");
    }
    fuzz::report_descriptor = real_standard_error;
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(real_standard_error)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments = fuzz::split_arguments(data, size);
    const std::string tail = platform::build_command_tail(arguments);
    std::vector<std::string> operations;
    const Outcome outcome = run_parser(tail, operations);
    const Outcome expected = expected_outcome(tail);

    fuzz::check(operations.empty(), "the switch parser used the machine: " +
                                        (operations.empty() ? "" : operations.front()));
    const Settings& settings = outcome.settings;
    fuzz::check(settings.depth >= 0 && settings.depth <= 20, "/D outside 0 to 20");
    fuzz::check(settings.width == 0 || (settings.width >= 50 && settings.width <= 300),
                "/W outside 50 to 300");
    fuzz::check(settings.ticks == 546 || (settings.ticks >= 90 && settings.ticks <= 2183),
                "/T outside 5 to 120 seconds");
    fuzz::check(settings.adjust == 0 || settings.adjust == 1, "/S set to something else");
    fuzz::check(outcome.exit_status == expected.exit_status,
                "exit status differs from the rules for tail '" + tail + "'");
    fuzz::check(outcome.error_output == expected.error_output,
                "error lines differ from the rules for tail '" + tail + "': got '" +
                    outcome.error_output + "', expected '" + expected.error_output + "'");
    // Switches before a wrong one have been set already, as the rules set them too.
    fuzz::check(settings == expected.settings,
                "settings differ from the rules for tail '" + tail + "'");
    return 0;
}
