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
    // The outputs a run can write, each named by its option. The trace is opened below, where
    // a FIFO nobody reads is refused; the others are written at the end, so only checked now.
    struct NamedOutput {
        const char* option;
        const std::string& path;
        const char* kind;
    };
    const NamedOutput outputs[] = {{"snapshot", options.snapshot_path, "snapshot"},
                                   {"trace", options.trace_path, nullptr},
                                   {"record", options.record_path, "recording"}};
    std::string reason;
    for (const NamedOutput& output : outputs) {
        if (output.kind != nullptr && !output.path.empty() &&
            !check_output_path(output.path, reason)) {
            fail_start(std::string("cannot create ") + output.kind + " file '" + output.path +
                       "': " + reason);
        }
    }
    // Two outputs in one file would spoil each other.
    for (const NamedOutput& first : outputs) {
        for (const NamedOutput* second = &first + 1; second != std::end(outputs); ++second) {
            if (!first.path.empty() && !second->path.empty() &&
                same_output_file(first.path, second->path)) {
                fail_start(std::string("--") + first.option + " and --" + second->option +
                           " name the same file '" + second->path + "'");
            }
        }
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
    RecordingSettings recording{options.record_path, options.record_fps,
                                int64_t{options.record_limit_megabytes} * 1'000'000,
                                // The time the machine's clock gives now: the picture's, as
                                // observers are shown it before the clock moves on.
                                [] { return machine().clock->seconds_since_start(); },
                                [](const std::string& line) {
                                    machine().front_end->write_console(
                                        2, ("wirescape: " + line + "\n").c_str());
                                }};
    std::string tail = build_command_tail(options.program_arguments);
    if (!open_machine(std::move(options), std::move(tail), *row, message)) {
        fail_start(message);
    }
    Machine& pc = machine();
    pc.leave = host::leave_run;
    pc.trace = std::move(trace);
    if (!snapshot_path.empty()) {
        pc.observers.push_back(make_snapshot_observer(snapshot_path));
    }
    if (!recording.path.empty()) {
        pc.observers.push_back(make_recording_observer(std::move(recording)));
    }
    settle_change_tracking();
    host::install_signal_handlers();
}

}  // namespace platform
