// The emulated PC's parts, shared by the operations (services.cpp) and by start-up and ending
// (system.cpp). Nothing outside the platform includes this.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/adapter.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/options.h"

namespace platform {

struct Machine {
    Options options;
    std::unique_ptr<FrontEnd> front_end;
    std::optional<Adapter> adapter;
    KeyboardBuffer keyboard;
    std::string command_tail = "\r";
    // The last operation was read_key_char: a key_waiting now is the drain loop's, not a frame's.
    bool draining = false;
    // Retraces since start, and the monotonic time of start, for --seconds.
    uint64_t retraces = 0;
    int64_t started = 0;
    bool seconds_reached = false;
    // A picture has been shown, so a snapshot has something to show.
    bool shown = false;
    bool snapshot_written = false;
    std::FILE* trace = nullptr;
    std::function<void(const std::string&)> trace_sink;
    std::function<int32_t()> clock_source;
    bool in_process = false;
    bool rasterising = true;
};

// The one emulated PC. A plain object rather than a function-local static: every operation of
// every frame reaches it, several times a line drawn.
extern Machine the_machine;
inline Machine& machine() {
    return the_machine;
}

// Writes the --snapshot picture, once, from the adapter as it is now.
void write_snapshot_once();

// The end of every run: the display given back, snapshot and trace finished. Then exits.
[[noreturn]] void finish_and_exit(int status);

// Ends the run for a signal that the handlers recorded: status 128 + its number.
[[noreturn]] void end_for_signal();

}  // namespace platform
