// The host on a POSIX system: signals, the wake-up pipe, console writes and the way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host.h"

namespace platform::host {

namespace {

// For these signals the handler only takes a note, and the program ends in its own time.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
// For these the handler cannot simply return, since the faulting instruction would run again, so
// they get a handler that ends the process.
constexpr int fault_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
// Signal numbers a front-end may watch: the classic ones, which is all a terminal needs.
constexpr int watchable_limit = 32;
constexpr int console_patience_milliseconds = 2000;

// Written from signal handlers, hence volatile sig_atomic_t. Nothing sets it back to 0, so once an
// ending has come every later wait returns at once.
volatile sig_atomic_t recorded_ending = 0;
volatile sig_atomic_t watched_arrived[watchable_limit] = {};
struct sigaction watched_before[watchable_limit];
// True exactly while watched_before holds an action to give back for that number.
bool watched[watchable_limit] = {};
// Handlers write to end 1 and sleep_until polls end 0. Both are -1 until the pipe exists, and
// again if creating it fails.
int wakeup_pipe[2] = {-1, -1};
void (*volatile fault_restorer)() noexcept = nullptr;

// Runs inside handlers. The pipe is non-blocking, so a full one makes the write fail instead of
// hanging the handler, and the bytes already in it wake the wait anyway.
void wake() {
    if (wakeup_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t ignored = write(wakeup_pipe[1], "!", 1);
    }
}

// Reads until the pipe is empty, so several signals cost one wake-up. This ends only because the
// read end is non-blocking.
void drain_wakeup() {
    char drained[64];
    while (wakeup_pipe[0] >= 0 && read(wakeup_pipe[0], drained, sizeof drained) > 0) {
    }
}

void ensure_wakeup_pipe() {
    if (wakeup_pipe[0] >= 0) {
        return;
    }
    if (pipe2(wakeup_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakeup_pipe[0] = wakeup_pipe[1] = -1;
    }
}

// Async-signal-safe: the signal's handler reset, the signal let through and raised again.
[[noreturn]] void die_by(int number) {
    // The default action of QUIT dumps core, so the core size limit is set to zero first.
    if (number == SIGQUIT) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, number);
    // Inside its own handler a signal is blocked, and raise would only leave it pending.
    // Unblocked, it kills the process during raise.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    // Reached only if the signal did not kill the process; TERM, 15, would then give status 143.
    _exit(128 + number);
}

void on_ending_signal(int number) {
    const int saved_errno = errno;
    if (recorded_ending != 0) {
        // A second request while the first is still being served: the program may be stuck, so
        // put the display back from here and go at once.
        if (fault_restorer != nullptr) {
            fault_restorer();
        }
        die_by(number);
    }
    // Recorded before the wake-up, so a wait that the pipe ends finds the number already set.
    recorded_ending = number;
    wake();
    errno = saved_errno;
}

void on_watched_signal(int number) {
    const int saved_errno = errno;
    if (number > 0 && number < watchable_limit) {
        watched_arrived[number] = 1;
    }
    wake();
    errno = saved_errno;
}

void on_fault(int number) {
    if (fault_restorer != nullptr) {
        fault_restorer();
    }
    // The handler was reset to the default on entry, so this ends the process as the fault would.
    raise(number);
}

// Splits a count that sleep_until has found to be positive: 1500000000 becomes 1 second and
// 500000000 nanoseconds.
timespec as_timespec(int64_t nanoseconds) {
    return timespec{static_cast<time_t>(nanoseconds / 1000000000),
                    static_cast<long>(nanoseconds % 1000000000)};
}

int64_t milliseconds_now() {
    return monotonic_nanoseconds() / 1000000;
}

}  // namespace

void open_standard_descriptors() {
    // Goes upwards, so that when descriptor n is tried all lower ones are taken and open() returns
    // n itself.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number, which is this one.
            const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != descriptor) {
                dup2(opened, descriptor);
                close(opened);
            }
        }
    }
}

void install_signal_handlers() {
    // The pipe comes before the handlers, so the first signal already has something to write to.
    ensure_wakeup_pipe();
    struct sigaction ending {};
    ending.sa_handler = on_ending_signal;
    sigemptyset(&ending.sa_mask);
    for (int number : ending_signals) {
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
    // RESETHAND puts the default action back on entry and NODEFER leaves the signal unblocked, so
    // the raise in on_fault takes effect at once, and the same fault inside the restorer ends the
    // process instead of looping. ONSTACK selects the alternate stack.
    fault.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&fault.sa_mask);
    for (int number : fault_signals) {
        sigaction(number, &fault, nullptr);
    }
}

void set_fault_restorer(void (*restore)() noexcept) {
    fault_restorer = restore;
}

int ending_signal() {
    return recorded_ending;
}

void watch_signal(int number) {
    if (number <= 0 || number >= watchable_limit || watched[number]) {
        return;
    }
    ensure_wakeup_pipe();
    // Cleared before the handler goes in; afterwards it could wipe out a signal that had just
    // arrived.
    watched_arrived[number] = 0;
    struct sigaction action {};
    action.sa_handler = on_watched_signal;
    // Interrupted reads and writes elsewhere resume by themselves. Polling is not restarted even
    // so, and sleep_until still wakes.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(number, &action, &watched_before[number]) == 0) {
        watched[number] = true;
    }
}

void stop_watching_signal(int number) {
    if (number <= 0 || number >= watchable_limit || !watched[number]) {
        return;
    }
    // The old action returns first, so our handler cannot set the mark again after it is cleared
    // below.
    sigaction(number, &watched_before[number], nullptr);
    watched[number] = false;
    watched_arrived[number] = 0;
}

bool take_signal(int number) {
    if (number <= 0 || number >= watchable_limit || watched_arrived[number] == 0) {
        return false;
    }
    // Several arrivals since the last call count as one. One that comes after this line sets the
    // mark again for the next call.
    watched_arrived[number] = 0;
    return true;
}

Woken sleep_until(int64_t deadline_nanoseconds, std::span<WaitDescriptor> descriptors) {
    std::vector<pollfd> watched_descriptors;
    watched_descriptors.reserve(descriptors.size() + 1);
    for (;;) {
        // A signal that lands after this check but before ppoll is not lost: its byte in the pipe
        // makes ppoll return at once.
        if (recorded_ending != 0) {
            return Woken::signal;
        }
        watched_descriptors.clear();
        for (WaitDescriptor& wait : descriptors) {
            wait.ready = false;
            watched_descriptors.push_back(pollfd{
                wait.descriptor, static_cast<short>(wait.for_writing ? POLLOUT : POLLIN), 0});
        }
        // Goes last, so the entries before it keep the indexes of descriptors and back() is the
        // pipe.
        if (wakeup_pipe[0] >= 0) {
            watched_descriptors.push_back(pollfd{wakeup_pipe[0], POLLIN, 0});
        }
        timespec limit{};
        const timespec* timeout = nullptr;
        if (deadline_nanoseconds >= 0) {
            // Worked out anew on each pass, so a wait that goes round again does not start its
            // full time over.
            const int64_t left = deadline_nanoseconds - monotonic_nanoseconds();
            if (left <= 0) {
                return Woken::deadline;
            }
            limit = as_timespec(left);
            timeout = &limit;
        }
        const int ready =
            ppoll(watched_descriptors.data(), watched_descriptors.size(), timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                return Woken::signal;
            }
            return Woken::deadline;
        }
        if (ready == 0) {
            continue;  // the deadline, checked at the top against the clock itself
        }
        bool any = false;
        for (size_t i = 0; i < descriptors.size(); ++i) {
            // Any event counts, including a hang-up or error, which the caller then meets on its
            // next read or write.
            if (watched_descriptors[i].revents != 0) {
                descriptors[i].ready = true;
                any = true;
            }
        }
        // Checked after the marks are set, so a wait that returns signal may also have marked
        // descriptors ready.
        if (wakeup_pipe[0] >= 0 && watched_descriptors.back().revents != 0) {
            drain_wakeup();
            return Woken::signal;
        }
        if (any) {
            return Woken::ready;
        }
    }
}

int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is computed in 64 bits: 2 seconds and 5
    // nanoseconds give 2000000005.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool write_fully(int descriptor, const char* data, size_t size, int patience_milliseconds,
                 int* failure) noexcept {
    const int saved_errno = errno;
    int64_t last_progress = milliseconds_now();
    bool complete = true;
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            // Patience runs from the last byte taken, not from the start, so a slow but moving
            // reader can take longer in total.
            last_progress = milliseconds_now();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            complete = false;
            if (failure != nullptr) {
                *failure = errno;
            }
            break;
        }
        const int64_t waited = milliseconds_now() - last_progress;
        if (waited >= patience_milliseconds) {
            complete = false;
            if (failure != nullptr) {
                *failure = 0;
            }
            break;
        }
        pollfd room{descriptor, POLLOUT, 0};
        // Waits only for the patience left: with 2000 allowed and 500 gone, 1500. The result is
        // not needed, as the next write shows whether there is room.
        poll(&room, 1, static_cast<int>(patience_milliseconds - waited));
    }
    errno = saved_errno;
    return complete;
}

bool write_console(int descriptor, const char* text) {
    return write_fully(descriptor, text, std::strlen(text), console_patience_milliseconds);
}

void exit_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void exit_by_signal(int number) {
    // Flushed here because death by a signal skips the flushing that a normal exit does.
    std::fflush(stdout);
    std::fflush(stderr);
    die_by(number);
}

}  // namespace platform::host
