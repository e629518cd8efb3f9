// Start-up of the emulated PC in a process of its own: options, the front-end, the outputs and
// the host's signals.
#include "platform/start.h"

#include <string>

#include "platform/frontends/table.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/output_file.h"
#include "platform/outputs.h"

namespace platform {

namespace {

[[noreturn]] void fail_start(const std::string& message) {
    host::write_console(2, ("wirescape: " + message + "\n").c_str());
    host::exit_process(2);
}

}  // namespace

void start(int argc, char** argv) {
    host::open_standard_descriptors();
    Options options;
    std::string message;
    switch (parse_options(argc, argv, options, message)) {
        case ParseOutcome::show_help:
            host::write_console(1, help_text().c_str());
            host::exit_process(0);
        case ParseOutcome::show_version:
            host::write_console(1, "wirescape " WIRESCAPE_VERSION "\n");
            host::exit_process(0);
        case ParseOutcome::error:
            fail_start(message);
        case ParseOutcome::run:
            break;
    }
    std::string reason;
    if (!options.snapshot_path.empty() && !check_output_path(options.snapshot_path, reason)) {
        fail_start("cannot create snapshot file '" + options.snapshot_path + "': " + reason);
    }
    // Two outputs in one file would spoil each other.
    if (!options.snapshot_path.empty() && !options.trace_path.empty() &&
        same_output_file(options.snapshot_path, options.trace_path)) {
        fail_start("--snapshot and --trace name the same file '" + options.trace_path + "'");
    }
    std::unique_ptr<TraceSink> trace;
    if (!options.trace_path.empty()) {
        trace = open_trace_file(options.trace_path, reason);
        if (!trace) {
            fail_start(reason);
        }
    }
    const FrontEndRow* row = choose_front_end(options, message);
    if (row == nullptr) {
        fail_start(message);
    }
    const std::string snapshot_path = options.snapshot_path;
    std::string tail = build_command_tail(options.program_arguments);
    if (!open_machine(std::move(options), std::move(tail), *row, message)) {
        fail_start(message);
    }
    Machine& pc = machine();
    pc.leave = [](int status, int signal) {
        if (signal != 0) {
            host::exit_by_signal(signal);
        }
        host::exit_process(status);
    };
    pc.trace = std::move(trace);
    if (!snapshot_path.empty()) {
        pc.observers.push_back(make_snapshot_observer(snapshot_path));
    }
    settle_change_tracking();
    host::install_signal_handlers();
}

}  // namespace platform
