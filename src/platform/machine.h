// The emulated PC's parts, shared by the operations (services.cpp), by start-up (start.cpp,
// testing.cpp) and by the way out. Nothing outside the platform's core includes this.
//
//   program ── services.h ──> machine: adapter, keyboard buffer, clock, trace
//                                │  shows each picture to ──> the front-end (one table row)
//                                │                        └─> observers (snapshot, recorder)
//                                └─ asks the host (host.h) for signals, console and the exit
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter.h"
#include "platform/bios_clock.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/options.h"

namespace platform {

// Where each operation's trace line goes: a file (--trace), or a test's own list.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    // Called once an operation with its line, without the newline.
    virtual void line(const char* text) = 0;
    // True once a line could not be written: the run then ends, as its trace would lie.
    virtual bool failed() const { return false; }
    // Called once when the run ends. False, with a one-line reason, when the trace could not be
    // written whole.
    virtual bool finish(std::string& error) = 0;
};

// Sees every picture shown, whatever the front-end does with it (a snapshot, a recording).
class PictureObserver {
  public:
    virtual ~PictureObserver() = default;
    // Called with every picture shown, in order. Its pixels stay as shown until the program's
    // next operation, or until finish() when it was the last.
    virtual void shown(const Picture& picture) = 0;
    // Called once when the run ends, before the display is given back. False, with a one-line
    // reason, when what it writes could not be written.
    virtual bool finish(std::string& error) = 0;
    // Whether it reads the pictures' changes (see FrontEnd::follows_changes).
    virtual bool follows_changes() const { return true; }
};

// The previous operation the program called, where it matters to the next one.
enum class Operation { other, read_key_char };

struct Machine {
    Options options;
    std::unique_ptr<FrontEnd> front_end;
    std::optional<Adapter> adapter;
    KeyboardBuffer keyboard;
    std::string command_tail = "\r";
    std::unique_ptr<Clock> clock;
    std::unique_ptr<TraceSink> trace;
    std::vector<std::unique_ptr<PictureObserver>> observers;
    // A key_waiting right after read_key_char is the drain loop's, not the end of a frame.
    Operation last_operation = Operation::other;
    bool seconds_reached = false;
    bool outputs_finished = false;
    // How the process is left once everything is finished: chosen by who started the machine.
    // signal is the ending signal that ended the run, or 0. It never returns: it exits, dies by
    // that signal, or (in a test) throws.
    void (*leave)(int status, int signal) = nullptr;
};

// The one emulated PC. A plain object rather than a function-local static: every operation of
// every frame reaches it, several times a line drawn.
extern Machine the_machine;
inline Machine& machine() {
    return the_machine;
}

// Called by start() and by in-process starts: a fresh machine on this front-end row. False, with
// a one-line message, when the front-end cannot open here.
bool open_machine(Options options, std::string command_tail, const FrontEndRow& row,
                  std::string& message);

// Called by whoever started the machine once its observers are in place: the adapter keeps track
// of what changed only where the front-end or an observer reads it.
void settle_change_tracking();

// Called at every retrace and before every key wait: the adapter's picture goes to the
// front-end and to every observer, and changes count afresh from it.
void show_picture();

// One retrace of the emulated display, at the end of a normal frame: the picture is shown, the
// next retrace awaited, the clock moved on and the keys that came taken in.
void end_frame();

// Gives the display back as it was before the program started, once: the outputs that show the
// last picture are finished first, then the adapter returns to text mode and the front-end
// leaves graphics. Called by select_video_mode(-1) and on every way out.
void give_display_back();

// The end of every run: the display given back, every output finished, then the way out; for
// a run an ending signal ended, status is 128 + its number and signal the number.
[[noreturn]] void finish_and_exit(int status, int signal = 0);

// Ends the run for an ending signal the host recorded: status 128 + its number.
[[noreturn]] void end_for_signal();

}  // namespace platform
