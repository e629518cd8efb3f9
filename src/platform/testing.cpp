/*
 * Runs the emulated PC inside the calling process and lets the caller supply its keys, clock and
 * trace. start_in_process() opens the machine on the headless front-end and makes leaving the run
 * throw ProgramExit. The other functions act on that same shared machine, so they come after it.
 * Trace and clock are swapped by putting small adapters in the machine's own slots.
 */
#include "platform/testing.h"

#include <memory>
#include <stdexcept>

#include "platform/frontends/table.h"
#include "platform/machine.h"

namespace platform {

namespace {

[[noreturn]] void throw_exit(int status, int) {
    throw ProgramExit{status};
}

class FunctionTrace final : public TraceSink {
  public:
    explicit FunctionTrace(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
    void line(const char* text) override { sink_(text); }
    // There is no file to complete, so finishing cannot fail.
    bool finish(std::string&) override { return true; }

  private:
    std::function<void(const std::string&)> sink_;
};

// The row's clock, with the BIOS count answered by a test's script.
class ScriptedClock final : public Clock {
  public:
    ScriptedClock(std::function<int32_t()> source, std::unique_ptr<Clock> row_clock)
        : source_(std::move(source)), row_clock_(std::move(row_clock)) {}
    int32_t ticks() override { return source_(); }
    void retrace() override { row_clock_->retrace(); }
    double seconds_since_start() const override { return row_clock_->seconds_since_start(); }
    // Leaves this object without a clock to forward to, so it must be replaced at once, as
    // set_clock_source() does.
    std::unique_ptr<Clock> give_back() { return std::move(row_clock_); }

  private:
    std::function<int32_t()> source_;
    std::unique_ptr<Clock> row_clock_;
};

// The graphics mode to return to when rasterising is switched on again; 0 until one has been
// saved.
int16_t mode_before_text = 0;

}  // namespace

void start_in_process(const Options& options, const std::string& command_tail_text) {
    Options copy = options;
    copy.keys_from_standard_input = false;
    std::string message;
    if (!open_machine(copy, command_tail_text, *find_front_end("headless"), message)) {
        throw std::runtime_error("the headless front-end did not open: " + message);
    }
    machine().leave = throw_exit;
    settle_change_tracking();
}

void feed_key(uint16_t code) {
    machine().keyboard.push(code);
}

void set_trace_sink(std::function<void(const std::string& line)> sink) {
    if (sink) {
        machine().trace = std::make_unique<FunctionTrace>(std::move(sink));
    } else {
        machine().trace.reset();
    }
}

void set_clock_source(std::function<int32_t()> source) {
    Machine& pc = machine();
    // An earlier script is unwrapped first, so scripts do not pile up on each other and an empty
    // source simply leaves the row's own clock in place.
    if (auto* scripted = dynamic_cast<ScriptedClock*>(pc.clock.get()); scripted != nullptr) {
        pc.clock = scripted->give_back();
    }
    if (source) {
        pc.clock = std::make_unique<ScriptedClock>(std::move(source), std::move(pc.clock));
    }
}

void set_rasterising(bool on) {
    Adapter& adapter = *machine().adapter;
    // Switching off twice keeps the saved mode, because the second call finds the adapter already
    // in text mode.
    if (!on && adapter.graphics()) {
        mode_before_text = adapter.mode();
        adapter.select_mode(text_mode);
    } else if (on && !adapter.graphics() && mode_before_text != 0) {
        adapter.select_mode(mode_before_text);
    }
}

void set_change_tracking(bool on) {
    machine().adapter->set_change_tracking(on);
}

const Adapter& current_adapter() {
    return *machine().adapter;
}

}  // namespace platform
