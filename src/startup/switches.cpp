// The DOS switches /D, /S, /T and /W, read from the command tail.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "driver/scene_model.h"
#include "platform/services.h"
#include "startup/startup.h"

char command_line[command_line_size];
int16_t command_cursor;

namespace {

// DOS hands over at most 127 characters of tail before its carriage return.
constexpr int max_tail_length = 127;
constexpr char tail_end = '\r';

constexpr int16_t min_seconds = 5;
constexpr int16_t max_seconds = 120;

constexpr double ticks_per_second = 18.2;

bool is_digit(int16_t c) {
    return c >= '0' && c <= '9';
}

void copy_command_tail() {
    const char* tail = command_tail();
    int length = 0;
    // A NUL ends the copy too, so a tail handed over without its carriage return is not
    // read past its end.
    while (length < max_tail_length && tail[length] != tail_end && tail[length] != '\0') {
        command_line[length] = tail[length];
        ++length;
    }
    command_line[length] = '\0';
    command_cursor = 0;
}

// The seconds times the double nearest 18.2, truncated. That double lies just below 18.2, and
// the PC's x87 formed the product in its 64-bit mantissa without rounding it, so whole multiples
// of 5 seconds come out one tick short (30 s give 545 ticks, not the built-in 546). A plain double
// product would round up to the whole number instead. At most 120 seconds (7 bits) times a 53-bit
// mantissa fits the 64 bits of long double exactly, as it did in the x87's registers.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "the seconds-to-ticks product needs a 64-bit mantissa to be exact");
int16_t seconds_to_ticks(int16_t seconds) {
    return static_cast<int16_t>(static_cast<long double>(seconds) *
                                static_cast<long double>(ticks_per_second));
}

}  // namespace

int16_t next_command_char() {
    for (;;) {
        char c = command_line[command_cursor];
        if (c == '\0') {
            return 0;
        }
        ++command_cursor;
        // Taken as signed bytes, blanks, control characters and the whole upper half of the
        // character set fall at or below 32 and are all skipped alike.
        if (static_cast<signed char>(c) > ' ') {
            return static_cast<int16_t>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
}

int16_t read_switch_number(int16_t min, int16_t max) {
    int16_t start = command_cursor;
    int16_t c = next_command_char();
    if (!is_digit(c)) {
        // The caret goes under the switch letter, the character before start.
        command_cursor = start;
        report_switch_error("A number must follow this switch");
    }
    int32_t value = c - '0';
    int16_t mark;
    for (;;) {
        mark = command_cursor;
        c = next_command_char();
        if (!is_digit(c)) {
            break;
        }
        // Once the value is past max it is wrong however many digits follow; it stops growing
        // so that a long number cannot wrap around into the range.
        if (value <= max) {
            value = value * 10 + (c - '0');
        }
    }
    if (value < min || value > max) {
        std::snprintf(format_buffer, sizeof format_buffer, "Valid range is %u thru %u",
                      static_cast<unsigned>(min), static_cast<unsigned>(max));
        // mark is just after the last digit, so the caret goes under that digit.
        command_cursor = mark;
        report_switch_error(format_buffer);
    }
    if (c != 0) {
        // The character that ended the number is the parse loop's to read.
        --command_cursor;
    }
    return static_cast<int16_t>(value);
}

void report_switch_error(const char* message) {
    write_standard_error(command_line);
    write_standard_error("\n");
    std::memset(command_line, ' ', sizeof command_line);
    // Every error comes after at least one character was read, so the caret index is at least 0;
    // the caret line always fits, the copy is bounded all the same.
    int caret = command_cursor - 1;
    std::snprintf(command_line + caret, sizeof command_line - static_cast<size_t>(caret), "^ %s",
                  message);
    write_standard_error(command_line);
    exit_program(1);
}

void parse_switches() {
    copy_command_tail();
    for (;;) {
        int16_t c = next_command_char();
        if (c == 0) {
            return;
        }
        if (c != '/') {
            report_switch_error("A '/' was expected");
        }
        switch (next_command_char()) {
            case 'D':
                depth_setting = read_switch_number(min_depth, max_depth);
                break;
            case 'S':
                adjust_mode = 1;
                break;
            case 'T':
                tick_limit = seconds_to_ticks(read_switch_number(min_seconds, max_seconds));
                break;
            case 'W':
                width_setting = read_switch_number(min_width, max_width);
                break;
            default:
                report_switch_error("Valid switches are /S, /T, /W, and /D");
        }
    }
}
