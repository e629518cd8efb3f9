// Start-up and every way out of the emulated PC: options, the front-end, signals and the exit.
#include "platform/system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios_clock.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "platform/snapshot.h"

namespace platform {

namespace {

// Written by the handler and read by ordinary code through pending_signal(), hence the volatile
// sig_atomic_t. 0 means that no ending signal has come.
volatile sig_atomic_t recorded_signal = 0;
// The handler writes a byte to the second end; signal_wakeup_fd() hands out the first, so that
// code waiting on descriptors can wake for a signal. Both stay -1 if no pipe could be made.
int wakeup_pipe[2] = {-1, -1};
// The front-end a fault handler restores; set once the front-end is open.
FrontEnd* volatile front_end_for_faults = nullptr;

[[noreturn]] void fail_start(const std::string& message) {
    std::string line = "wirescape: " + message + "\n";
    std::fputs(line.c_str(), stderr);
    std::exit(2);
}

// The first signal is only noted, and the ordinary code ends the run through end_for_signal().
// errno is saved because the handler can interrupt code that has yet to read it.
void on_ending_signal(int number) {
    int saved_errno = errno;
    if (recorded_signal != 0) {
        // A second request while the first is still being served: the program may be stuck, so
        // put the display back from here and go at once.
        if (front_end_for_faults != nullptr) {
            front_end_for_faults->restore_after_fault();
        }
        // Unlike exit, _exit may be called in a signal handler: it runs no exit functions and
        // flushes no streams. A second SIGINT gives status 130.
        _exit(128 + number);
    }
    recorded_signal = number;
    if (wakeup_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t ignored = write(wakeup_pipe[1], "!", 1);
    }
    errno = saved_errno;
}

void on_fault(int number) {
    if (front_end_for_faults != nullptr) {
        front_end_for_faults->restore_after_fault();
    }
    // The handler was reset to the default on entry, so this ends the process as the fault would.
    raise(number);
}

void install_signal_handlers() {
    if (pipe(wakeup_pipe) == 0) {
        for (int end : wakeup_pipe) {
            // Non-blocking, so that a full pipe cannot hold up the signal handler; a lost byte
            // does no harm there, as earlier ones still wake the reader.
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction ending {};
    ending.sa_handler = on_ending_signal;
    sigemptyset(&ending.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(number, &ending, nullptr);
    }

    // A stack of its own, so that even a stack overflow gets the display back.
    static char fault_stack[64 * 1024];
    stack_t alternate{};
    alternate.ss_sp = fault_stack;
    alternate.ss_size = sizeof fault_stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction fault {};
    fault.sa_handler = on_fault;
    // SA_RESETHAND makes the raise in on_fault meet the default action, SA_NODEFER lets that
    // signal through while the handler still runs, and SA_ONSTACK selects the stack set above.
    fault.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&fault.sa_mask);
    for (int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        sigaction(number, &fault, nullptr);
    }
}

// With the automatic display the table's order is the order of preference: the first row whose
// probe succeeds wins, a row without a probe is passed over, and headless is the fallback. A
// display asked for by kind gets its own row or nullptr, with no fallback.
const FrontEndEntry* choose_front_end(const Options& options) {
    int count = 0;
    const FrontEndEntry* table = front_end_table(count);
    const FrontEndEntry* headless = nullptr;
    for (int i = 0; i < count; ++i) {
        if (table[i].kind == DisplayKind::headless) {
            headless = &table[i];
        }
    }
    for (int i = 0; i < count; ++i) {
        if (options.display == DisplayKind::automatic) {
            if (table[i].reachable != nullptr && table[i].reachable(options)) {
                return &table[i];
            }
        } else if (table[i].kind == options.display) {
            return &table[i];
        }
    }
    if (options.display != DisplayKind::automatic) {
        return nullptr;
    }
    return headless;
}

// Can the file be created? Checked before anything is shown, and left as it was found.
bool can_create(const std::string& path, std::string& reason) {
    // Must be asked before the open, since O_CREAT makes a missing file. Without O_TRUNC an
    // existing file keeps its contents, and only a file this check made is removed.
    bool existed = access(path.c_str(), F_OK) == 0;
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(descriptor);
    if (!existed) {
        unlink(path.c_str());
    }
    return true;
}

void open_machine(Options options, std::string tail, bool in_process) {
    Machine& pc = machine();
    // The assignment below overwrites the stream pointer, so a trace left from an earlier run is
    // closed first.
    if (pc.trace != nullptr) {
        std::fclose(pc.trace);
    }
    pc = Machine{};
    pc.options = std::move(options);
    pc.command_tail = std::move(tail);
    pc.in_process = in_process;
    pc.started = monotonic_nanoseconds();
}

}  // namespace

Machine the_machine;

int pending_signal() {
    return recorded_signal;
}

int signal_wakeup_fd() {
    return wakeup_pipe[0];
}

void FrontEnd::write_console(int file_descriptor, const char* text) {
    size_t left = std::strlen(text);
    // A stream that takes nothing for two seconds is given up on, so that a message can never
    // keep the program from ending.
    int waits_left = 20;
    while (left > 0) {
        ssize_t written = write(file_descriptor, text, left);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A descriptor someone made non-blocking: wait until it takes more.
                pollfd writable{file_descriptor, POLLOUT, 0};
                // Twenty waits of 100 ms make up the two seconds. A poll that times out returns 0
                // and uses up one wait.
                if (waits_left-- == 0 || poll(&writable, 1, 100) < 0) {
                    return;
                }
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // write may take only part of the text, so the loop goes on from the first byte not yet
        // taken.
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void start(int argc, char** argv) {
    Options options;
    std::string message;
    switch (parse_options(argc, argv, options, message)) {
        case ParseOutcome::show_help:
            std::fputs(help_text().c_str(), stdout);
            std::exit(0);
        case ParseOutcome::show_version:
            std::fputs("wirescape " WIRESCAPE_VERSION "\n", stdout);
            std::exit(0);
        case ParseOutcome::error:
            fail_start(message);
        case ParseOutcome::run:
            break;
    }
    std::string reason;
    if (!options.snapshot_path.empty() && !can_create(options.snapshot_path, reason)) {
        fail_start("cannot create snapshot file '" + options.snapshot_path + "': " + reason);
    }
    std::FILE* trace = nullptr;
    if (!options.trace_path.empty()) {
        trace = std::fopen(options.trace_path.c_str(), "w");
        if (trace == nullptr) {
            fail_start("cannot create trace file '" + options.trace_path +
                       "': " + std::strerror(errno));
        }
        static char trace_buffer[1 << 16];
        // The buffer has to be set before anything is written to the stream, and it is static
        // because the stream outlives this function.
        std::setvbuf(trace, trace_buffer, _IOFBF, sizeof trace_buffer);
    }
    const FrontEndEntry* entry = choose_front_end(options);
    if (entry == nullptr) {
        fail_start("this build has no such display; see --help");
    }
    std::string tail = build_command_tail(options.program_arguments);
    // Replaces the whole machine record, so the trace and the front-end are put in afterwards. The
    // local options are moved from here, and later steps read pc.options.
    open_machine(std::move(options), std::move(tail), false);
    Machine& pc = machine();
    pc.trace = trace;
    pc.front_end = entry->create();
    if (!pc.front_end->open(pc.options, message)) {
        fail_start(message);
    }
    // The adapter is built for the monitor that the front-end reports, so the front-end is opened
    // first.
    pc.adapter.emplace(pc.front_end->monitor(pc.options));
    install_signal_handlers();
    front_end_for_faults = pc.front_end.get();
}

void start_in_process(const Options& options, const std::string& command_tail_text) {
    Options copy = options;
    copy.keys_from_standard_input = false;
    open_machine(copy, command_tail_text, true);
    Machine& pc = machine();
    pc.front_end = make_headless_front_end();
    std::string message;
    pc.front_end->open(pc.options, message);
    pc.adapter.emplace(pc.front_end->monitor(pc.options));
    // A signal recorded before this run would otherwise still be reported by pending_signal().
    recorded_signal = 0;
}

void feed_key(uint16_t code) {
    machine().keyboard.push(code);
}

void set_trace_sink(std::function<void(const std::string& line)> sink) {
    machine().trace_sink = std::move(sink);
}

void set_clock_source(std::function<int32_t()> source) {
    machine().clock_source = std::move(source);
}

void set_rasterising(bool on) {
    machine().rasterising = on;
}

const Adapter& current_adapter() {
    // There is an adapter only after start() or start_in_process(); before that this would
    // dereference an empty optional.
    return *machine().adapter;
}

void write_snapshot_once() {
    Machine& pc = machine();
    if (pc.options.snapshot_path.empty() || pc.snapshot_written || !pc.shown) {
        return;
    }
    // Set before the attempt, so a failed write is reported once and not tried again.
    pc.snapshot_written = true;
    std::string error;
    if (!write_snapshot_png(pc.options.snapshot_path, pc.adapter->picture(), error)) {
        std::string line = "wirescape: " + error + "\n";
        pc.front_end->write_console(2, line.c_str());
    }
}

void finish_and_exit(int status) {
    Machine& pc = machine();
    // The snapshot comes before the switch to text mode because it needs the graphics picture. A
    // later call finds the adapter in text mode and skips both steps.
    if (pc.adapter && pc.adapter->graphics()) {
        write_snapshot_once();
        pc.adapter->select_mode(text_mode);
    }
    if (pc.front_end) {
        pc.front_end->leave_graphics();
    }
    if (pc.trace != nullptr) {
        std::fclose(pc.trace);
        // Cleared so that open_machine() does not close the same stream again when another
        // in-process run starts.
        pc.trace = nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (pc.in_process) {
        // Thrown only after the display is restored and the trace closed, so the caller gets
        // control back with the run already wound up.
        throw ProgramExit{status};
    }
    // std::exit destroys static objects, so the fault handler must no longer reach for the
    // front-end from here on.
    front_end_for_faults = nullptr;
    std::exit(status);
}

void end_for_signal() {
    // Follows the shell's convention for a run ended by a signal: SIGTERM, number 15, gives status
    // 143.
    finish_and_exit(128 + recorded_signal);
}

}  // namespace platform
