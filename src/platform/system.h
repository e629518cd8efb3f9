// Start-up and ending of the emulated PC, and the hooks tests use to run the program in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/adapter.h"
#include "platform/keyboard.h"
#include "platform/options.h"

namespace platform {

// Called by main before anything else: takes the emulated PC's options out of argv, answers
// --help and --version (status 0) and wrong options (one line on standard error, status 2),
// chooses the front-end, installs the signal handlers and rebuilds the command tail.
void start(int argc, char** argv);

// For tests: the platform in this process, on the headless front-end with these options; the
// trace sink and clock source are reset too, so set them after this call. Its
// keys come only from feed_key(), never from standard input; when the program waits for a key
// and none is left, the run ends as it does at --seconds. Call again to start afresh.
void start_in_process(const Options& options, const std::string& command_tail_text = "\r");

// For tests: put a BIOS key code into the keyboard buffer.
void feed_key(uint16_t code);

// For tests: exit_program throws this instead of ending the process, after the same restoring.
struct ProgramExit {
    int status;
};

// For tests: every traced operation's line goes to this function too (an empty one stops it).
void set_trace_sink(std::function<void(const std::string& line)> sink);

// For tests: read_clock_ticks answers from this function instead of the front-end's clock (an
// empty one gives the clock back).
void set_clock_source(std::function<int32_t()> source);

// For benchmarks: with false, lines move the pen but set no pixels, so that the frame step can be
// timed apart from the rasteriser.
void set_rasterising(bool on);

// For tests: the adapter as it is now.
const Adapter& current_adapter();

}  // namespace platform
