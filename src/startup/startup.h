// The start-up interface: the DOS switches, the choice of video mode and projection scales, and
// the adjustment screen on which width and depth are set by eye before the scenes begin.
#pragma once

#include <cstdint>

// The ranges of /D and /W, which the adjustment screen keeps to as well.
inline constexpr int16_t min_depth = 0;
inline constexpr int16_t max_depth = 20;
inline constexpr int16_t min_width = 50;
inline constexpr int16_t max_width = 300;

// Room for the longest command tail (127 characters) and for the caret line that replaces it
// after an error: up to 126 blanks, "^ ", a message of at most 37 characters and the NUL.
inline constexpr int command_line_size = 208;

// The command tail as parse_switches copied it, NUL-terminated; report_switch_error overwrites
// it with the caret line.
extern char command_line[command_line_size];
// Index in command_line of the next character to read: 0 after the copy, then moved by
// next_command_char and set back by read_switch_number, so the caret lands where it should.
extern int16_t command_cursor;

// Called once by main, after seeding the random generator and before setup_display. Sets
// tick_limit, width_setting, depth_setting and adjust_mode from the tail's /T, /W, /D and /S;
// returns only when the whole tail was accepted, else reports the fault and ends with status 1.
void parse_switches();

// Called by parse_switches and read_switch_number. The next character that is not a blank,
// control or high character, in upper case, with the cursor moved past it; 0 at the end of the
// text, with the cursor left on the NUL.
int16_t next_command_char();

// Called by parse_switches right after a switch letter that takes a number. Reads the digits
// that follow (blanks between them are skipped) and returns the number, or reports a missing
// number or one outside min to max and ends the program.
int16_t read_switch_number(int16_t min, int16_t max);

// Called by parse_switches and read_switch_number on a malformed tail. Echoes the tail on the
// standard error stream, then a line with a caret under the character just before
// command_cursor followed by the message, and ends the program with status 1.
[[noreturn]] void report_switch_error(const char* message);

// Called once by main, after parse_switches and before the first scene. Selects the video mode
// the monitor allows, fills display_config, gives width_setting its default for the mode, sets
// the projection, loads a unit cube and, with /S, runs the adjustment screen until End. Ends the
// program with status 1 when no colour, enhanced or analog monitor is present.
void setup_display();
