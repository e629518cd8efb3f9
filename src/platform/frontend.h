// A front-end shows the adapter's picture somewhere and feeds the keyboard buffer: a desktop
// window, a text terminal, or nothing at all (headless). The machine owns one, made at start-up
// from its row of the front-end table, and calls it only from the program's one thread.
//
// A front-end knows nothing of the others. It asks the host (host.h) for the signals it needs,
// for its sleeps and for console writes, and the retrace clock (retrace_clock.h) for its pace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/adapter.h"
#include "platform/keyboard.h"
#include "platform/options.h"

namespace platform {

// Why the machine asks a front-end for the keys that have come.
enum class KeyPoll {
    // At the end of a frame of the scenes, right after its retrace.
    frame_end,
    // Before the program waits for a key (the adjustment screen).
    key_wait,
};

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

    // Called once when the program gives the start-up mode back or ends, whichever way it ends:
    // restore all that enter_graphics changed. Safe to call more than once.
    virtual void leave_graphics() = 0;

    // Called at every retrace and before a blocking key wait, while in graphics: show this
    // picture now, or drop it when the display is still busy with the last one. Its changes
    // are those since the picture shown before it, whether or not that one was dropped.
    virtual void show(const Picture& picture) = 0;

    // Called after show() at the end of every normal frame: sleep until the emulated display's
    // next retrace. Returns early (false) when a signal asked the program to end.
    virtual bool wait_for_retrace() = 0;

    // Called after every retrace, and before a key wait: move the keys that have arrived into
    // the buffer while it has room. Never blocks.
    virtual void poll_keys(KeyboardBuffer& keyboard, KeyPoll reason) = 0;

    // Called when the program waits for a key: block until one is in the buffer. False when no
    // key can come any more (input closed) or a signal asked the program to end.
    virtual bool wait_for_key(KeyboardBuffer& keyboard) = 0;

    // The monitor this front-end can show: the --adapter choice, or mono where nothing is shown.
    virtual AdapterKind monitor(const Options& options) const { return options.adapter; }

    // Whether it reads the pictures' changes. Where nothing does, the adapter keeps no track of
    // them, and every picture says it changed whole.
    virtual bool follows_changes() const { return true; }

    // Called from a fault or a second ending signal: put the display back with
    // async-signal-safe calls only.
    virtual void restore_after_fault() noexcept {}

    // The program's writes to standard output and error. A front-end that owns the terminal
    // turns the bell into its own and keeps stray newlines off its picture. False when the text
    // could not be written.
    virtual bool write_console(int file_descriptor, const char* text);
};

// Which clock a front-end's runs keep the BIOS count and --seconds on.
enum class ClockPolicy {
    // The real local time: what is shown is seen as it happens.
    real,
    // A virtual time from --time (or now) that moves on by one period a retrace.
    virtual_time,
    // Virtual when --time is given, so that a run can be repeated; real otherwise.
    virtual_when_time_given,
};

// One row of the front-end table: the whole description of a front-end, as SDL's list of video
// drivers describes each driver. --display, --help and auto all read the rows.
struct FrontEndRow {
    // What --display calls it; nullptr for the row --display cannot name (no display at all).
    const char* name;
    // For --display=auto: can this front-end show the picture here? Tried in table order;
    // nullptr for a front-end auto never picks.
    bool (*reachable)(const Options& options);
    // nullptr where this build was made without it (say which library it needs in missing).
    std::unique_ptr<FrontEnd> (*create)();
    ClockPolicy clock;
    // Where it was not built: what it would have needed, for the one line that says so.
    const char* missing;
    // An option that only this front-end takes (and the variable that stands for it), so that a
    // build without it can say so rather than ignore it; nullptr for none.
    const char* own_option;
    const char* own_variable;
    // The options this front-end takes, by name without their dashes, ended by nullptr; nullptr
    // where it takes them all. Start-up refuses any other in one line, rather than ignore it.
    const char* const* options;
};

}  // namespace platform
