// The emulated PC's own options: the arguments that begin with "--". Everything else on the
// command line belongs to the program and becomes its command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class DisplayKind { automatic, window, fullscreen, terminal, headless };
enum class AdapterKind { vga, ega, cga, mono };
enum class CellStyle { braille, blocks, ascii };
enum class ColourDepth { automatic, truecolour, colours256, colours16, mono };
enum class ScaleMode { nearest, sharp, smooth };

struct Options {
    DisplayKind display = DisplayKind::automatic;
    AdapterKind adapter = AdapterKind::vga;
    int fps = 60;
    std::optional<uint32_t> seed;
    std::optional<double> seconds;
    // Seconds since midnight where the virtual clock starts (headless only).
    std::optional<int> start_time;
    std::string snapshot_path;
    std::string trace_path;
    // Empty when --cells is not given: the terminal front-end then asks the locale.
    std::optional<CellStyle> cells;
    ColourDepth colours = ColourDepth::automatic;
    ScaleMode scale = ScaleMode::nearest;
    // An existing X window to draw into; 0 when none was given.
    uint64_t window_id = 0;
    // Headless: take keys from standard input when it is not a terminal. Off for runs inside
    // tests, whose keys are fed in directly.
    bool keys_from_standard_input = true;
    // Arguments that belong to the program, in order.
    std::vector<std::string> program_arguments;
};

enum class ParseOutcome { run, show_help, show_version, error };

// Called by the platform's start-up. Takes the "--" arguments out of argv[1..] into options and
// leaves the rest in options.program_arguments. On error, message names the option.
ParseOutcome parse_options(int argc, const char* const* argv, Options& options,
                           std::string& message);

// The --help text: every option and the program's four switches, with their ranges.
std::string help_text();

// Rebuilds the DOS command tail from the program's arguments: a leading blank, the arguments
// joined by single blanks, cut at 127 characters, then a carriage return.
std::string build_command_tail(const std::vector<std::string>& arguments);

}  // namespace platform
