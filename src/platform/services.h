// The emulated PC as the demonstration sees it: graphics, keyboard, clock and console.
//
// These are the only doors from the program to the machine. Each operation is traced, one line a
// call, when --trace is given. Underneath sit the adapter, the keyboard buffer, the BIOS clock
// and the front-end that shows the picture; the program never sees those. docs/PLATFORM.md
// draws the layer: machine, host, front-end table, observers.
#pragma once

#include <cstdint>

// The video configuration record, eleven 16-bit fields in the adapter's own order.
struct DisplayConfig {
    int16_t pixels_across;
    int16_t pixels_down;
    int16_t text_columns;
    int16_t text_rows;
    int16_t colours;
    int16_t bits_per_pixel;
    int16_t video_pages;
    int16_t mode;
    int16_t adapter;
    int16_t monitor;
    int16_t adapter_memory;
};

// Bits of DisplayConfig::monitor.
inline constexpr int16_t monitor_mono = 0x01;
inline constexpr int16_t monitor_colour = 0x02;
inline constexpr int16_t monitor_enhanced_colour = 0x04;
inline constexpr int16_t monitor_analog_mono = 0x08;
inline constexpr int16_t monitor_analog_colour = 0x10;

// Bits of DisplayConfig::adapter.
inline constexpr int16_t adapter_mda = 0x01;
inline constexpr int16_t adapter_cga = 0x02;
inline constexpr int16_t adapter_ega = 0x04;
inline constexpr int16_t adapter_vga = 0x10;

// Video modes the program selects, and the argument that gives the start-up mode back.
inline constexpr int16_t mode_640x480x16 = 18;
inline constexpr int16_t mode_640x350x16 = 16;
inline constexpr int16_t mode_640x200x2 = 6;
inline constexpr int16_t mode_restore = -1;

// BIOS key codes (scan code x 256 + character) the adjustment screen acts on.
inline constexpr uint16_t key_code_up = 0x4800;
inline constexpr uint16_t key_code_down = 0x5000;
inline constexpr uint16_t key_code_left = 0x4B00;
inline constexpr uint16_t key_code_right = 0x4D00;
inline constexpr uint16_t key_code_end = 0x4F00;

// Called by the display set-up (twice) and through it by the main cycle. Fills the record for
// the current video mode and the monitor the emulated PC reports.
void query_display_config(DisplayConfig& config);

// Called by the display set-up with 18, 16 or 6, and by the frame step with -1 before the program
// ends. Sets the mode with a cleared screen and its default palette; -1 gives back the display
// as it was before the program started. Returns nonzero when the mode was set.
int16_t select_video_mode(int16_t mode);

// Called by the main cycle, the palette effects and the display set-up. From now on the entry
// shows that colour (red + green x 256 + blue x 65536, 6-bit levels), on lines already drawn too.
void set_palette_colour(int16_t index, uint32_t colour);

// Called by the frame step. Colour of later lines; above the mode's highest index draws in it.
void set_draw_colour(int16_t index);

// Called by the frame step. Lines are drawn pixel by pixel in the drawing colour, clipped to the
// screen, and the same line drawn again in colour 0 erases exactly its pixels.
void move_pen_to(int16_t x, int16_t y);
void draw_line_to(int16_t x, int16_t y);

// Called by the adjustment screen. Rows and columns count from 1.
void set_text_cursor(int16_t row, int16_t column);
void set_text_colour(int16_t index);
// Each character replaces its whole cell: glyph in the text colour, the rest background.
void write_text(const char* text);

// Called by the adjustment screen with 0: the whole screen becomes the background colour.
void clear_display(int16_t area);

// Called by the adjustment screen. Shows the picture, waits for a key, removes it and returns
// scan code x 256 + character.
uint16_t read_key_code();

// Called by the frame step once per normal frame: that call ends the frame, so the picture is
// shown and the emulated display's next retrace is awaited before the keyboard is looked at.
// Nonzero while a character waits; removes nothing.
int16_t key_waiting();

// Called by the frame step to drain the keyboard. Removes one character without echo; an
// extended key gives two, 0 and then its scan code.
int16_t read_key_char();

// Called by the main cycle at every scene start and the frame step once per normal frame.
// Ticks since local midnight at 1193180 / 65536 Hz, back to 0 at midnight.
void read_clock_ticks(int32_t& ticks);

// Called once by main to seed the random generator: the calendar time in seconds, or --seed.
uint32_t read_calendar_time();

// The command tail as DOS handed it to the program: a leading blank, the arguments that are not
// the emulated PC's own, joined by blanks, at most 127 characters, ended by a carriage return.
const char* command_tail();

// The standard error and output streams. Called by the switch parser, the display set-up and
// the adjustment screen (the bell). Nothing is added to the text.
void write_standard_error(const char* text);
void write_standard_output(const char* text);

// Ends the program with that status: the display is given back as it was, a snapshot or trace
// is finished, and the process exits. Called by the frame step, the switch parser and the
// display set-up, and by the platform itself at --seconds or when input runs out.
[[noreturn]] void exit_program(int status);
