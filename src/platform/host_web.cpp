// The host in a web browser's page. The process is a WebAssembly instance that the page starts
// for each run: its standard output and error are the page's text, its sleeps give the browser
// back its thread until the deadline (Asyncify unwinds the program's stack and rewinds it
// afterwards), and its way out ends the instance and tells the page the status.
//
// A page has no signals and no descriptors: nothing asks the program to end but its own keys,
// and there is nothing to open, watch or wake. Those functions of host.h say so here.
#include <emscripten.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

// The page's side (web/library_page.js).
extern "C" void page_write(int descriptor, const char* text, size_t size);

namespace platform::host {

void open_standard_descriptors() {
    // The page's text stands for standard output and error from the start; there is no input.
}

void install_signal_handlers() {
    // No signal reaches a page. A fault ends the instance, and the page gives its display back
    // itself when it sees that.
}

void set_fault_restorer(void (*)() noexcept) {}

int ending_signal() {
    return 0;
}

void watch_signal(int) {}
void stop_watching_signal(int) {}
bool take_signal(int) {
    return false;
}

Woken sleep_until(int64_t deadline_nanoseconds, std::span<WaitDescriptor> descriptors) {
    // No descriptor of a page ever becomes ready; only the deadline ends the wait.
    for (WaitDescriptor& wait : descriptors) {
        wait.ready = false;
    }
    // Without a deadline the wait lasts as long as the page does, a while at a time.
    constexpr int64_t longest_sleep_nanoseconds = 1'000'000'000;
    for (;;) {
        const int64_t left = deadline_nanoseconds < 0
                                 ? longest_sleep_nanoseconds
                                 : deadline_nanoseconds - monotonic_nanoseconds();
        if (left <= 0) {
            return Woken::deadline;
        }
        // The browser's timers count whole milliseconds and never fire early by more than a
        // fraction of one, which the loop then sleeps off.
        emscripten_sleep(static_cast<unsigned>(std::ceil(static_cast<double>(left) / 1e6)));
    }
}

int64_t monotonic_nanoseconds() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

bool write_fully(int descriptor, const char* data, size_t size, int, int* failure) noexcept {
    if (descriptor != 1 && descriptor != 2) {
        if (failure != nullptr) {
            *failure = EBADF;
        }
        return false;
    }
    page_write(descriptor, data, size);
    return true;
}

bool write_console(int descriptor, const char* text) {
    return write_fully(descriptor, text, std::strlen(text), 0);
}

void exit_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Runs the instance's exit handlers and tells the page (its onExit) the status; nothing of
    // this instance runs after it.
    std::exit(status);
}

void exit_by_signal(int number) {
    // A page has no signals that end it; should one be recorded, the page sees what a shell
    // would show.
    exit_process(128 + number);
}

}  // namespace platform::host
