// The operations the program calls, each traced as one line when a trace is asked for.
#include "platform/services.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

using platform::machine;

namespace {

// Turns the program's plain function calls into work for the parts held by the one shared
// machine(): its adapter, keyboard, clock and front end. Drawing calls go through enter, which
// notes the operation and traces its arguments before the work; calls with a result use note first
// and trace_result once the result exists. The noted operation is also state that key_waiting
// reads, to tell a program emptying the keyboard from one that has come round to a new frame.
// read_key_code shows the picture before it blocks.
[[gnu::format(printf, 1, 2), gnu::noinline]] void write_trace_line(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // Cuts a longer line at 511 characters and still ends it with a null, so a long write_text is
    // traced only in part.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    machine().trace->line(line);
}

// Every operation starts here: the one place that notes which operation came last.
void note(platform::Operation operation) {
    machine().last_operation = operation;
}

// And an operation whose trace line shows only its arguments writes that line here too. Not a
// variadic function itself, so that it folds into every operation: the line is formatted only
// when a trace is kept.
template <typename... Values>
void enter(platform::Operation operation, const char* format, Values... values) {
    note(operation);
    if (machine().trace) [[unlikely]] {
        write_trace_line(format, values...);
    }
}

// The trace line of an operation whose result it shows, written once the result is known.
template <typename... Values>
void trace_result(const char* format, Values... values) {
    // Notes no operation, so the caller must have called note itself.
    if (machine().trace) [[unlikely]] {
        write_trace_line(format, values...);
    }
}

bool tracing() {
    return machine().trace != nullptr;
}

// A string as C source would write it, for the trace.
std::string quoted(const char* text) {
    std::string result = "\"";
    // Read as unsigned, bytes from 128 up stay positive and print as three octal digits, 0xE9 as
    // \351.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        switch (*c) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\a':
                result += "\\a";
                break;
            default:
                if (*c < 32 || *c >= 127) {
                    char escape[8];
                    // Always three digits, so a digit that follows is not read as part of the
                    // escape: byte 1 and then '2' give \0012.
                    std::snprintf(escape, sizeof escape, "\\%03o", *c);
                    result += escape;
                } else {
                    result += static_cast<char>(*c);
                }
        }
    }
    return result + "\"";
}

platform::Adapter& adapter() {
    return *machine().adapter;
}

constexpr platform::Operation other = platform::Operation::other;

}  // namespace

void query_display_config(DisplayConfig& config) {
    note(other);
    adapter().query(config);
    trace_result("query_display_config -> %d %d %d %d %d %d %d %d %d %d %d", config.pixels_across,
                 config.pixels_down, config.text_columns, config.text_rows, config.colours,
                 config.bits_per_pixel, config.video_pages, config.mode, config.adapter,
                 config.monitor, config.adapter_memory);
}

int16_t select_video_mode(int16_t mode) {
    enter(other, "select_video_mode %d", mode);
    platform::Machine& pc = machine();
    // Handled before the adapter is asked, as this value gives the display back and selects no
    // mode.
    if (mode == mode_restore) {
        platform::give_display_back();
        return 1;
    }
    // On a refused mode the front end is told nothing and the caller gets 0.
    if (!pc.adapter->select_mode(mode)) {
        return 0;
    }
    pc.front_end->enter_graphics(pc.adapter->picture());
    return 1;
}

void set_palette_colour(int16_t index, uint32_t colour) {
    enter(other, "set_palette_colour %d 0x%08X", index, colour);
    adapter().set_palette(index, colour);
}

void set_draw_colour(int16_t index) {
    enter(other, "set_draw_colour %d", index);
    adapter().set_draw_colour(index);
}

void move_pen_to(int16_t x, int16_t y) {
    enter(other, "move_pen_to %d %d", x, y);
    adapter().move_to(x, y);
}

void draw_line_to(int16_t x, int16_t y) {
    enter(other, "draw_line_to %d %d", x, y);
    adapter().line_to(x, y);
}

void set_text_cursor(int16_t row, int16_t column) {
    enter(other, "set_text_cursor %d %d", row, column);
    adapter().set_text_cursor(row, column);
}

void set_text_colour(int16_t index) {
    enter(other, "set_text_colour %d", index);
    adapter().set_text_colour(index);
}

void write_text(const char* text) {
    // Arguments are evaluated before enter looks at the trace, so the test here spares untraced
    // runs the quoting. The temporary string lives until the whole call ends, which keeps its
    // c_str() valid while the line is formatted.
    enter(other, "write_text %s", tracing() ? quoted(text).c_str() : "");
    adapter().write_text(text);
}

void clear_display(int16_t area) {
    enter(other, "clear_display %d", area);
    adapter().clear();
}

uint16_t read_key_code() {
    note(other);
    platform::Machine& pc = machine();
    // With a code already waiting, the picture is not shown and the front end is not polled.
    if (!pc.keyboard.code_waiting()) {
        platform::show_picture();
        pc.front_end->poll_keys(pc.keyboard, platform::KeyPoll::key_wait);
    }
    while (!pc.keyboard.code_waiting()) {
        // The keyboard is asked again after a failed wait, so a code that arrived meanwhile is
        // still returned rather than ending the run.
        if (!pc.front_end->wait_for_key(pc.keyboard) && !pc.keyboard.code_waiting()) {
            if (platform::host::ending_signal() != 0) {
                platform::end_for_signal();
            }
            // No key can come any more: the run ends as if the last key had ended it.
            select_video_mode(mode_restore);
            exit_program(0);
        }
    }
    const uint16_t code = pc.keyboard.pop_code();
    trace_result("read_key_code -> 0x%04X", code);
    return code;
}

int16_t key_waiting() {
    platform::Machine& pc = machine();
    // Must be read before note overwrites it. In a loop of key_waiting, read_key_char,
    // key_waiting, the first call ends a frame and the second does not, so emptying the keyboard
    // of several keys costs one frame, not one a key.
    const bool draining = pc.last_operation == platform::Operation::read_key_char;
    note(other);
    if (!draining) {
        platform::end_frame();
    }
    const int16_t waiting = pc.keyboard.character_waiting() ? 1 : 0;
    trace_result("key_waiting -> %d", waiting);
    return waiting;
}

int16_t read_key_char() {
    // The one operation noted under its own name here, because key_waiting looks for it.
    note(platform::Operation::read_key_char);
    const int16_t character = machine().keyboard.pop_character();
    trace_result("read_key_char -> %d", character);
    return character;
}

void read_clock_ticks(int32_t& ticks) {
    note(other);
    ticks = machine().clock->ticks();
    trace_result("read_clock_ticks -> %d", ticks);
}

uint32_t read_calendar_time() {
    const platform::Options& options = machine().options;
    // The test is for a seed being given, not for its value, so a seed of 0 is used too. With one
    // given, repeated calls return the same number.
    return options.seed ? *options.seed : static_cast<uint32_t>(std::time(nullptr));
}

const char* command_tail() {
    // The pointer belongs to the machine's string: the caller must not free it, and it holds only
    // while that string is unchanged.
    return machine().command_tail.c_str();
}

void write_standard_error(const char* text) {
    machine().front_end->write_console(2, text);
}

void write_standard_output(const char* text) {
    machine().front_end->write_console(1, text);
}

void exit_program(int status) {
    platform::finish_and_exit(status);
}
