// The operations the program calls, each traced as one line when a trace is asked for.
#include "platform/services.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/bios_clock.h"
#include "platform/machine.h"

using platform::machine;

namespace {

bool tracing() {
    return machine().trace != nullptr || machine().trace_sink;
}

[[gnu::format(printf, 1, 2)]] void trace(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    platform::Machine& pc = machine();
    if (pc.trace != nullptr) {
        std::fputs(line, pc.trace);
        std::fputc('\n', pc.trace);
    }
    if (pc.trace_sink) {
        pc.trace_sink(line);
    }
}

// A string as C source would write it, for the trace.
std::string quoted(const char* text) {
    std::string result = "\"";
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

void show_picture() {
    platform::Machine& pc = machine();
    if (pc.adapter->graphics()) {
        pc.front_end->show(pc.adapter->picture());
        pc.shown = true;
    }
}

// One retrace of the emulated display: the frame's picture is shown, the next retrace awaited.
void end_frame() {
    platform::Machine& pc = machine();
    show_picture();
    bool undisturbed = pc.front_end->wait_for_retrace();
    ++pc.retraces;
    if (!undisturbed || platform::pending_signal() != 0) {
        platform::end_for_signal();
    }
    pc.front_end->poll_keys(pc.keyboard);
    if (pc.options.seconds && !pc.seconds_reached) {
        double elapsed = pc.options.display == platform::DisplayKind::headless
                             ? static_cast<double>(pc.retraces) / pc.options.fps
                             : (platform::monotonic_nanoseconds() - pc.started) / 1e9;
        if (elapsed >= *pc.options.seconds) {
            // The end of a timed run is a key press like any other: the program leaves by its
            // own path, with the video mode restored and status 0.
            pc.seconds_reached = true;
            pc.keyboard.push_reserved(platform::bios_space);
        }
    }
}

}  // namespace

void query_display_config(DisplayConfig& config) {
    adapter().query(config);
    if (tracing()) {
        trace("query_display_config -> %d %d %d %d %d %d %d %d %d %d %d", config.pixels_across,
              config.pixels_down, config.text_columns, config.text_rows, config.colours,
              config.bits_per_pixel, config.video_pages, config.mode, config.adapter,
              config.monitor, config.adapter_memory);
    }
}

int16_t select_video_mode(int16_t mode) {
    if (tracing()) {
        trace("select_video_mode %d", mode);
    }
    platform::Machine& pc = machine();
    machine().draining = false;
    if (mode == mode_restore) {
        if (pc.adapter->graphics()) {
            platform::write_snapshot_once();
            pc.adapter->select_mode(platform::text_mode);
            pc.front_end->leave_graphics();
        }
        return 1;
    }
    if (!pc.adapter->select_mode(mode)) {
        return 0;
    }
    pc.front_end->enter_graphics(pc.adapter->picture());
    return 1;
}

void set_palette_colour(int16_t index, uint32_t colour) {
    if (tracing()) {
        trace("set_palette_colour %d 0x%08X", index, colour);
    }
    machine().draining = false;
    adapter().set_palette(index, colour);
}

void set_draw_colour(int16_t index) {
    if (tracing()) {
        trace("set_draw_colour %d", index);
    }
    machine().draining = false;
    adapter().set_draw_colour(index);
}

void move_pen_to(int16_t x, int16_t y) {
    if (tracing()) {
        trace("move_pen_to %d %d", x, y);
    }
    machine().draining = false;
    adapter().move_to(x, y);
}

void draw_line_to(int16_t x, int16_t y) {
    if (tracing()) {
        trace("draw_line_to %d %d", x, y);
    }
    machine().draining = false;
    if (machine().rasterising) {
        adapter().line_to(x, y);
    } else {
        adapter().move_to(x, y);
    }
}

void set_text_cursor(int16_t row, int16_t column) {
    if (tracing()) {
        trace("set_text_cursor %d %d", row, column);
    }
    machine().draining = false;
    adapter().set_text_cursor(row, column);
}

void set_text_colour(int16_t index) {
    if (tracing()) {
        trace("set_text_colour %d", index);
    }
    machine().draining = false;
    adapter().set_text_colour(index);
}

void write_text(const char* text) {
    if (tracing()) {
        trace("write_text %s", quoted(text).c_str());
    }
    machine().draining = false;
    adapter().write_text(text);
}

void clear_display(int16_t area) {
    if (tracing()) {
        trace("clear_display %d", area);
    }
    machine().draining = false;
    adapter().clear();
}

uint16_t read_key_code() {
    platform::Machine& pc = machine();
    pc.draining = false;
    if (!pc.keyboard.code_waiting()) {
        show_picture();
        pc.front_end->poll_keys(pc.keyboard);
    }
    while (!pc.keyboard.code_waiting()) {
        if (!pc.front_end->wait_for_key(pc.keyboard) && !pc.keyboard.code_waiting()) {
            if (platform::pending_signal() != 0) {
                platform::end_for_signal();
            }
            // No key can come any more: the run ends as if the last key had ended it.
            select_video_mode(mode_restore);
            exit_program(0);
        }
    }
    uint16_t code = pc.keyboard.pop_code();
    if (tracing()) {
        trace("read_key_code -> 0x%04X", code);
    }
    return code;
}

int16_t key_waiting() {
    platform::Machine& pc = machine();
    if (!pc.draining) {
        end_frame();
    }
    int16_t waiting = pc.keyboard.character_waiting() ? 1 : 0;
    if (tracing()) {
        trace("key_waiting -> %d", waiting);
    }
    return waiting;
}

int16_t read_key_char() {
    platform::Machine& pc = machine();
    pc.draining = true;
    int16_t character = pc.keyboard.pop_character();
    if (tracing()) {
        trace("read_key_char -> %d", character);
    }
    return character;
}

void read_clock_ticks(int32_t& ticks) {
    machine().draining = false;
    platform::Machine& pc = machine();
    ticks = pc.clock_source ? pc.clock_source() : pc.front_end->clock_ticks();
    if (tracing()) {
        trace("read_clock_ticks -> %d", ticks);
    }
}

uint32_t read_calendar_time() {
    const platform::Options& options = machine().options;
    return options.seed ? *options.seed : static_cast<uint32_t>(std::time(nullptr));
}

const char* command_tail() {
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
