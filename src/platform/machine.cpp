/*
 * Runs the emulated PC from opening to exit, around one global machine that the functions here
 * share. open_machine builds clock, front-end and adapter in that order; settle_change_tracking
 * must follow it, as it uses the last two unchecked. Each frame passes through end_frame, which
 * shows the picture, waits, advances the clock and takes in keys. finish_and_exit gives the
 * display back, finishes observers and trace, settles the status and leaves through the machine's
 * callback or the host.
 */
#include "platform/machine.h"

#include <cstdlib>

#include "platform/host.h"

namespace platform {

namespace {

void restore_display_after_fault() noexcept {
    if (the_machine.front_end) {
        the_machine.front_end->restore_after_fault();
    }
}

// For virtual_when_time_given, --time=01:00:00 gives a VirtualClock starting at 3600, and no
// --time gives a RealClock. A virtual_time row without --time starts at the local time of day.
std::unique_ptr<Clock> clock_for(ClockPolicy policy, const Options& options) {
    const bool virtual_time =
        policy == ClockPolicy::virtual_time ||
        (policy == ClockPolicy::virtual_when_time_given && options.start_time.has_value());
    if (!virtual_time) {
        return std::make_unique<RealClock>();
    }
    const double start = options.start_time ? *options.start_time : local_seconds_of_day();
    return std::make_unique<VirtualClock>(start, options.fps);
}

// An output that could not be written is the program's own failure: status 1, unless the run
// was already ending with a failure of its own.
bool output_failed = false;

void report_output_failure(const std::string& error) {
    output_failed = true;
    machine().front_end->write_console(2, ("wirescape: " + error + "\n").c_str());
}

void finish_outputs() {
    Machine& pc = machine();
    if (pc.outputs_finished) {
        return;
    }
    // Set before the loop, so that the second call, which finish_and_exit makes after
    // give_display_back, finishes no observer twice.
    pc.outputs_finished = true;
    for (const std::unique_ptr<PictureObserver>& observer : pc.observers) {
        std::string error;
        if (!observer->finish(error)) {
            report_output_failure(error);
        }
    }
}

}  // namespace

Machine the_machine;

bool FrontEnd::write_console(int file_descriptor, const char* text) {
    return host::write_console(file_descriptor, text);
}

bool open_machine(Options options, std::string command_tail, const FrontEndRow& row,
                  std::string& message) {
    Machine& pc = machine();
    // Cleared first, so that a fault while the machine is being replaced does not call into a
    // front-end that is not open yet.
    host::set_fault_restorer(nullptr);
    pc = Machine{};
    pc.options = std::move(options);
    pc.command_tail = std::move(command_tail);
    pc.clock = clock_for(row.clock, pc.options);
    pc.front_end = row.create();
    if (!pc.front_end->open(pc.options, message)) {
        return false;
    }
    pc.adapter.emplace(pc.front_end->monitor(pc.options));
    host::set_fault_restorer(restore_display_after_fault);
    return true;
}

void settle_change_tracking() {
    Machine& pc = machine();
    bool followed = pc.front_end->follows_changes();
    for (const std::unique_ptr<PictureObserver>& observer : pc.observers) {
        followed = followed || observer->follows_changes();
    }
    pc.adapter->set_change_tracking(followed);
}

void show_picture() {
    Machine& pc = machine();
    if (!pc.adapter->graphics()) {
        return;
    }
    const Picture picture = pc.adapter->picture();
    pc.front_end->show(picture);
    for (const std::unique_ptr<PictureObserver>& observer : pc.observers) {
        observer->shown(picture);
    }
    // Comes last, because the front-end and the observers must all see the same changes before
    // counting starts afresh.
    pc.adapter->mark_shown();
}

void end_frame() {
    Machine& pc = machine();
    show_picture();
    const bool undisturbed = pc.front_end->wait_for_retrace();
    pc.clock->retrace();
    if (!undisturbed || host::ending_signal() != 0) {
        end_for_signal();
    }
    if (pc.trace && pc.trace->failed()) {
        finish_and_exit(1);
    }
    pc.front_end->poll_keys(pc.keyboard, KeyPoll::frame_end);
    if (pc.options.seconds && !pc.seconds_reached &&
        pc.clock->seconds_since_start() >= *pc.options.seconds) {
        // The end of a timed run is a key press like any other: the program leaves by its own
        // path, with the video mode restored and status 0.
        pc.seconds_reached = true;
        // Keys were polled first, so the space lands behind them; with all 15 places taken it
        // overwrites the newest. seconds_reached keeps later frames from adding another.
        pc.keyboard.push_reserved(bios_space);
    }
}

void give_display_back() {
    Machine& pc = machine();
    if (pc.adapter && pc.adapter->graphics()) {
        finish_outputs();
        pc.adapter->select_mode(text_mode);
    }
    if (pc.front_end) {
        pc.front_end->leave_graphics();
    }
}

void finish_and_exit(int status, int signal) {
    Machine& pc = machine();
    give_display_back();
    if (pc.front_end) {
        // Covers a run that ends in text mode, where give_display_back skips the outputs.
        // Reporting a failure needs the front-end, hence the check.
        finish_outputs();
    }
    if (pc.trace) {
        std::string error;
        if (!pc.trace->finish(error) && pc.front_end) {
            report_output_failure(error);
        }
        pc.trace.reset();
    }
    host::set_fault_restorer(nullptr);
    if (output_failed && status == 0) {
        status = 1;
    }
    // This flag lives outside Machine, so open_machine does not reset it; after a leave that
    // throws, the next run in this process must not inherit it.
    output_failed = false;
    if (pc.leave != nullptr) {
        pc.leave(status, signal);
    }
    // No one started the machine (a front-end driven on its own): the process's own way out.
    host::exit_process(status);
}

void end_for_signal() {
    finish_and_exit(128 + host::ending_signal(), host::ending_signal());
}

}  // namespace platform
