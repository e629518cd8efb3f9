// What tests and benchmarks need of the emulated PC, and the program's entry point does not: the
// platform in this process, keys fed by hand, the trace collected, a scripted clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/adapter.h"
#include "platform/options.h"

namespace platform {

// The platform in this process, on the headless front-end with these options (whatever
// options.display says); the trace sink and clock source are reset too, so set them after this
// call. Its keys come only from feed_key(), never from standard input; when the program waits
// for a key and none is left, the run ends as it does at --seconds. Call again to start afresh.
void start_in_process(const Options& options, const std::string& command_tail_text = "\r");

// Put a BIOS key code into the keyboard buffer.
void feed_key(uint16_t code);

// exit_program throws this instead of ending the process, after the same restoring.
struct ProgramExit {
    int status;
};

// Every traced operation's line goes to this function (an empty one stops it).
void set_trace_sink(std::function<void(const std::string& line)> sink);

// read_clock_ticks answers from this function instead of the front-end row's clock (an empty
// one gives that clock back). --seconds and the retraces still follow the row's clock.
void set_clock_source(std::function<int32_t()> source);

// For benchmarks: with false, lines move the pen but set no pixels (the adapter is in text
// mode meanwhile, where lines only move the pen), so that the frame step can be timed apart from
// the rasteriser; true sets the graphics mode again, with a cleared screen.
void set_rasterising(bool on);

// For benchmarks: keep track of what each picture changed, as a front-end that shows pictures
// has the adapter do, or not, as headless runs do.
void set_change_tracking(bool on);

// The adapter as it is now.
const Adapter& current_adapter();

}  // namespace platform
