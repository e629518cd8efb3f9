// A front-end shows the adapter's picture somewhere and feeds the keyboard buffer: a desktop
// window, a text terminal, or nothing at all (headless). The platform owns one, chosen at
// start-up from the front-end table, and calls it only from the program's one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/adapter.h"
#include "platform/keyboard.h"
#include "platform/options.h"

namespace platform {

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Called once at start-up, before the program runs, with the parsed options. Checks what the
    // front-end needs (a terminal on standard output, a desktop) and prepares, but changes
    // nothing the user can see yet. False, with a one-line message, ends the run with status 2.
    virtual bool open(const Options& options, std::string& message) = 0;

    // Called when the program selects a graphics mode: take over the display. Called again on
    // every later mode change; the picture to show comes through show().
    virtual void enter_graphics(const Picture& picture) = 0;

    // Called when the program gives the start-up mode back and on every way out: restore all
    // that enter_graphics changed. Safe to call more than once.
    virtual void leave_graphics() = 0;

    // Called at every retrace and before a blocking key wait, while in graphics: show this
    // picture now, or drop it when the display is still busy with the last one.
    virtual void show(const Picture& picture) = 0;

    // Called after show() at the end of every normal frame: sleep until the emulated display's
    // next retrace. Returns early (false) when a signal asked the program to end.
    virtual bool wait_for_retrace() = 0;

    // Called after every retrace: move the keys that have arrived into the buffer. Never blocks.
    virtual void poll_keys(KeyboardBuffer& keyboard) = 0;

    // Called when the program waits for a key: block until one is in the buffer. False when no
    // key can come any more (input closed) or a signal asked the program to end.
    virtual bool wait_for_key(KeyboardBuffer& keyboard) = 0;

    // The BIOS tick count now: local time of day, or the headless front-end's virtual clock.
    virtual int32_t clock_ticks() = 0;

    // The monitor this front-end can show: the --adapter choice, or mono where nothing is shown.
    virtual AdapterKind monitor(const Options& options) const { return options.adapter; }

    // Called from a fatal-signal handler: put the display back with async-signal-safe calls only.
    virtual void restore_after_fault() noexcept {}

    // The program's writes to standard output and error. A front-end that owns the terminal
    // turns the bell into its own and keeps stray newlines off its picture.
    virtual void write_console(int file_descriptor, const char* text);
};

// One row of the front-end table.
struct FrontEndEntry {
    DisplayKind kind;
    const char* name;
    // For --display=auto: can this front-end show the picture here? Checked in table order;
    // nullptr for a front-end auto never picks.
    bool (*reachable)(const Options& options);
    std::unique_ptr<FrontEnd> (*create)();
};

// The table itself, in the order --display=auto tries them.
const FrontEndEntry* front_end_table(int& count);

// Set by the platform's signal handlers: the number of a signal that asked the program to end,
// or 0. Front-ends return from their waits when it is set.
int pending_signal();
// A descriptor that becomes readable when a signal arrives, for front-ends that poll().
int signal_wakeup_fd();

}  // namespace platform
