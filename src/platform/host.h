// The host: the one owner of the process the emulated PC runs in. It holds the signals (the
// ending ones and any a front-end needs), the descriptor that wakes waits when one comes, the
// writes to the console, the standard descriptors, and the way out of the process.
//
// Front-ends install no handlers of their own and write to the console only through here. The
// POSIX host (host_posix.cpp) serves native builds; another host can sit beside it (a browser's)
// and implement these same functions, without the program or the front-ends changing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::host {

// Called first by start(): standard input, output and error that are closed are opened on
// /dev/null, so that no file the program opens later can take their numbers.
void open_standard_descriptors();

// Called by start() once the front-end is open. INT, TERM, HUP, QUIT and PIPE are recorded
// (ending_signal) and wake every wait; a second one while the first is served puts the display
// back at once and leaves. SEGV, ABRT, BUS and FPE put the display back and end the process as
// the fault would have.
void install_signal_handlers();

// Called by the machine once a front-end is open: how to put its display back from a signal
// handler (async-signal-safe only), and with nullptr when there is nothing to put back.
void set_fault_restorer(void (*restore)() noexcept);

// The number of an ending signal that has come, or 0. Every wait returns when it is set.
int ending_signal();

// A front-end's own signals (a terminal's resize, stop and continue). From watch_signal on, an
// arrival is noted and wakes waits; take_signal answers, once, whether it came since the last
// call. stop_watching_signal gives the signal back the action it had before.
void watch_signal(int number);
void stop_watching_signal(int number);
bool take_signal(int number);

// One descriptor a wait watches, for reading or for writing; ready says what the wait found.
struct WaitDescriptor {
    int descriptor;
    bool for_writing;
    bool ready;
};

enum class Woken { deadline, ready, signal };

// Called by every front-end that sleeps: until the monotonic deadline in nanoseconds (negative:
// none), until one of the descriptors is ready, or until any signal above comes. Never spins.
Woken sleep_until(int64_t deadline_nanoseconds, std::span<WaitDescriptor> descriptors = {});

int64_t monotonic_nanoseconds();

// The one loop that writes everything: through short writes, EINTR and EAGAIN, waiting for the
// descriptor to take more. Gives up, false, on any other error or once the descriptor has taken
// nothing for patience_milliseconds, with the error in failure where one is given (0 when the
// descriptor only stopped taking more). Async-signal-safe, for the restore paths; errno is left
// as it was.
bool write_fully(int descriptor, const char* data, size_t size, int patience_milliseconds,
                 int* failure = nullptr) noexcept;

// The program's writes to standard output (1) and error (2). A stream that takes nothing for
// two seconds is given up on, so that a message can never keep the program from ending.
bool write_console(int descriptor, const char* text);

// The way out, once the machine has given the display back and finished its outputs: standard
// streams flushed, then the process exits with status.
[[noreturn]] void exit_process(int status);

// The way out of a run that an ending signal ended: standard streams flushed, then the process
// dies by that signal (its handler reset, the signal raised again), so a parent sees it killed
// by the signal as it would any other program; a shell shows 128 + the number. A QUIT leaves no
// core file: the run was asked to end, it did not fail.
[[noreturn]] void exit_by_signal(int number);

// The way out of a run, for the machine: by the signal that ended it, or with its status.
[[noreturn]] inline void leave_run(int status, int signal) {
    if (signal != 0) {
        exit_by_signal(signal);
    }
    exit_process(status);
}

}  // namespace platform::host
