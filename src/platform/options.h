// The emulated PC's own options: the arguments that begin with "--". Everything else on the
// command line belongs to the program and becomes its command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What --display says to let the front-end table choose.
inline constexpr const char* automatic_display = "auto";

enum class AdapterKind { vga, ega, cga, mono };
enum class CellStyle { braille, blocks, ascii };
enum class ColourDepth { automatic, truecolour, colours256, colours16, mono };
enum class ScaleMode { nearest, sharp, smooth };

struct Options {
    // A front-end table row's name, or "auto": the first row whose display is reachable here.
    std::string display = "auto";
    AdapterKind adapter = AdapterKind::vga;
    int fps = 60;
    // Terminal: the most pictures a second it is sent (each the latest retrace's).
    int terminal_fps = 30;
    std::optional<uint32_t> seed;
    std::optional<double> seconds;
    // Seconds since midnight where the virtual clock starts (front-ends with a virtual clock).
    std::optional<int> start_time;
    std::string snapshot_path;
    std::string trace_path;
    // An animated GIF of every picture shown, taken at record_fps frames a second, 1 to 50;
    // frames stop being added before the file would pass record_limit_megabytes.
    std::string record_path;
    int record_fps = 30;
    int record_limit_megabytes = 100;
    // Empty when --cells is not given: the terminal front-end then asks the locale.
    std::optional<CellStyle> cells;
    ColourDepth colours = ColourDepth::automatic;
    ScaleMode scale = ScaleMode::nearest;
    // Window: the pictures shown each second, drawn in a corner (never into the picture): the
    // bare --fps that screen-saver daemons pass.
    bool show_frame_rate = false;
    // An existing X window to draw into; 0 when none was given.
    uint64_t window_id = 0;
    // Headless: take keys from standard input when it is not a terminal. Off for runs inside
    // tests, whose keys are fed in directly.
    bool keys_from_standard_input = true;
    // The names of the options given, without their dashes, in order.
    std::vector<std::string> given_options;
    bool given(std::string_view name) const {
        for (const std::string& option : given_options) {
            if (option == name) {
                return true;
            }
        }
        return false;
    }
    // Arguments that belong to the program, in order.
    std::vector<std::string> program_arguments;
};

enum class ParseOutcome { run, show_help, show_version, error };

// Called by the platform's start-up. Takes the "--" arguments out of argv[1..] into options and
// leaves the rest in options.program_arguments. Also taken out are the forms screen-saver daemons
// and their settings dialogs pass: -root, -window, -window-id and -fps with one dash, and the bare
// --fps (with the next argument the rate only when that is a number). On error, message names the
// option.
ParseOutcome parse_options(int argc, const char* const* argv, Options& options,
                           std::string& message);

// The --help text: every option and the program's four switches, with their ranges.
std::string help_text();

// Rebuilds the DOS command tail from the program's arguments: a leading blank, the arguments
// joined by single blanks, cut at 127 characters, then a carriage return.
std::string build_command_tail(const std::vector<std::string>& arguments);

}  // namespace platform
