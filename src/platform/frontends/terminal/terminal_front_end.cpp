#include "platform/frontends/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "platform/frontends/terminal/cell_encoder.h"
#include "platform/frontends/terminal/input_parser.h"
#include "platform/frontends/terminal/picture_pace.h"
#include "platform/frontends/terminal/terminal_capabilities.h"
#include "platform/frontends/terminal/terminal_output.h"
#include "platform/host.h"
#include "platform/retrace_clock.h"

namespace platform {

namespace {

using terminal::CellEncoder;
using terminal::InputParser;
using terminal::PicturePace;
using terminal::TerminalCapabilities;
using terminal::TerminalCodes;
using terminal::TerminalOutput;

// How long giving the terminal back may wait on a terminal that takes nothing.
constexpr int restore_patience_milliseconds = 2000;
constexpr size_t restore_capacity = 512;
constexpr int fallback_columns = 80, fallback_rows = 24;
// Cancels a control sequence the terminal may be in the middle of (an interrupted picture), so
// that the sequences after it are read from their first byte.
constexpr char cancel_sequence = '\x18';

// Everything giving the terminal back takes, made ready while taking it over, so that a fault
// handler can do it with two system calls and nothing else.
struct Restore {
    volatile sig_atomic_t armed = 0;
    int output = -1;
    int terminal = -1;
    bool modes_saved = false;
    termios modes{};
    char bytes[restore_capacity];
    size_t size = 0;
};
Restore restore;

// Async-signal-safe; does its work once per taking over.
void give_back_terminal() noexcept {
    if (restore.armed == 0) {
        return;
    }
    restore.armed = 0;
    host::write_fully(restore.output, restore.bytes, restore.size, restore_patience_milliseconds);
    if (restore.modes_saved) {
        tcsetattr(restore.terminal, TCSANOW, &restore.modes);
    }
}

// Signals the terminal needs, asked of the host while the terminal is taken over.
constexpr int watched_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};

class TerminalFrontEnd final : public FrontEnd {
  public:
    ~TerminalFrontEnd() override {
        leave_graphics();
        for (int descriptor : {own_input_, own_output_}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    }

    bool open(const Options& options, std::string& message) override {
        if (isatty(STDOUT_FILENO) == 0) {
            message = "--display=terminal needs a terminal on standard output";
            return false;
        }
        TerminalCapabilities capabilities;
        if (!terminal::load_terminal_capabilities(nullptr, STDOUT_FILENO, capabilities, message)) {
            return false;
        }
        open_descriptors();
        const ColourDepth depth =
            terminal::choose_colour_depth(options.colours, std::getenv("COLORTERM"), capabilities);
        codes_.emplace(capabilities);
        const CellStyle cells =
            terminal::choose_cell_style(options.cells, terminal::environment_codeset());
        encoder_.emplace(*codes_, cells, depth);
        parser_.emplace(capabilities.keys);
        const int retraces_a_second = options.fps > 0 ? options.fps : 60;
        retrace_.emplace(retraces_a_second);
        pace_.emplace(options.terminal_fps > 0 ? options.terminal_fps : retraces_a_second,
                      retraces_a_second);
        bell_ = capabilities.bell.empty() ? "\a" : capabilities.bell;
        enter_sequence_ = capabilities.enter_alternate + capabilities.hide_cursor;
        build_restore_sequence(capabilities);
        return true;
    }

    void enter_graphics(const Picture&) override {
        if (!entered_) {
            for (int number : watched_signals) {
                host::watch_signal(number);
            }
            take_terminal();
            entered_ = true;
        }
        // A new mode starts with a cleared screen; show the next picture whole.
        encoder_->repaint_all();
        repaint_ = true;
    }

    void leave_graphics() override {
        if (!entered_) {
            return;
        }
        entered_ = false;
        output_.drop();
        give_back_terminal();
        for (int number : watched_signals) {
            host::stop_watching_signal(number);
        }
        have_picture_ = false;
        // What the program wrote to the console meanwhile, now that it cannot spoil the picture.
        for (int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
            std::string& text = held_console_text_[descriptor - 1];
            if (!text.empty()) {
                host::write_console(descriptor, text.c_str());
                text.clear();
            }
        }
    }

    void show(const Picture& picture) override {
        if (!entered_) {
            return;
        }
        last_picture_ = picture;
        have_picture_ = true;
        handle_events();
        const int64_t now = host::monotonic_nanoseconds();
        if (!output_.flush() || !terminal_has_room() || !pace_->due(now)) {
            // The terminal is still busy with an earlier picture, or this one comes sooner
            // than the terminal's rate: it is skipped, and the next one that goes out shows
            // what it changed too.
            encoder_->skip(picture);
            skipped_ = true;
            return;
        }
        skipped_ = false;
        if (!repaint_ && picture.serial == shown_serial_) {
            return;
        }
        frame_.clear();
        encoder_->encode(picture, frame_);
        shown_serial_ = picture.serial;
        repaint_ = false;
        pace_->sent(now);
        output_.send(frame_);
    }

    bool wait_for_retrace() override {
        const int64_t deadline = retrace_->next_deadline(host::monotonic_nanoseconds());
        while (host::ending_signal() == 0 && host::monotonic_nanoseconds() < deadline) {
            wait_for_events(deadline, false);
            handle_events();
        }
        return host::ending_signal() == 0;
    }

    void poll_keys(KeyboardBuffer& keyboard, KeyPoll) override {
        if (!entered_) {
            return;
        }
        read_keys(keyboard);
    }

    bool wait_for_key(KeyboardBuffer& keyboard) override {
        for (;;) {
            if (entered_) {
                read_keys(keyboard);
            }
            if (keyboard.code_waiting()) {
                return true;
            }
            if (!entered_ || input_closed_ || host::ending_signal() != 0) {
                return false;
            }
            int64_t deadline = parser_->deadline();
            if (have_picture_ && skipped_) {
                // A picture held back for the terminal's rate goes out when it is due.
                const int64_t due = pace_->next_due_nanoseconds();
                deadline = deadline < 0 ? due : std::min(deadline, due);
            }
            wait_for_events(deadline, true);
            handle_events();
            if (have_picture_ && (repaint_ || (skipped_ && !output_.busy()))) {
                // Nothing else will show it while the program waits for this key.
                show(last_picture_);
            }
        }
    }

    void restore_after_fault() noexcept override { give_back_terminal(); }

    bool write_console(int descriptor, const char* text) override {
        if (!entered_ || (descriptor != STDOUT_FILENO && descriptor != STDERR_FILENO)) {
            return host::write_console(descriptor, text);
        }
        // The bell rings in the terminal, and the newline the program writes after it would
        // only scroll the picture. Other text waits until the terminal is given back.
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c == '\a') {
                output_.send(bell_);
                if (c[1] == '\n') {
                    ++c;
                }
            } else {
                held_console_text_[descriptor - 1] += *c;
            }
        }
        return true;
    }

  private:
    void open_descriptors() {
        // Pictures go out through a descriptor of their own, so that making it non-blocking
        // leaves the shell's standard output as it was.
        const char* path = ttyname(STDOUT_FILENO);
        if (path != nullptr) {
            own_output_ = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
        output_descriptor_ = own_output_ >= 0 ? own_output_ : STDOUT_FILENO;
        output_.attach(output_descriptor_);
        if (isatty(STDIN_FILENO) != 0) {
            input_descriptor_ = STDIN_FILENO;
        } else if (path != nullptr) {
            // Keys come from the terminal the picture is on, whatever standard input is.
            own_input_ = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
            input_descriptor_ = own_input_;
        }
        if (input_descriptor_ < 0) {
            input_closed_ = true;
        }
    }

    void build_restore_sequence(const TerminalCapabilities& capabilities) {
        std::string sequence(1, cancel_sequence);
        sequence += !capabilities.reset_attributes.empty() ? capabilities.reset_attributes
                                                           : capabilities.default_colours;
        sequence += capabilities.show_cursor;
        if (!capabilities.leave_alternate.empty()) {
            sequence += capabilities.leave_alternate;
        } else {
            // Without a screen of its own the picture would stay on the user's.
            sequence += capabilities.clear_screen;
        }
        restore.size = std::min(sequence.size(), restore_capacity);
        std::memcpy(restore.bytes, sequence.data(), restore.size);
        restore.output = output_descriptor_;
        restore.terminal = input_descriptor_ >= 0 ? input_descriptor_ : STDOUT_FILENO;
    }

    // Raw mode, the alternate screen, no cursor. The modes found first are the ones given back,
    // however often the terminal is taken over again after a stop.
    void take_terminal() {
        if (!restore.modes_saved && tcgetattr(restore.terminal, &restore.modes) == 0) {
            restore.modes_saved = true;
        }
        restore.armed = 1;
        if (restore.modes_saved) {
            termios raw = restore.modes;
            // Every byte the terminal sends is a key: no line editing, no echo, no signals from
            // Ctrl+C or Ctrl+Z, no flow control, Enter as the carriage return it is.
            raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                  IGNCR | ICRNL | IXON);
            raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
            // Output as written, so that a line feed is the one-byte move down it is.
            raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            codes_->set_output_raw(tcsetattr(restore.terminal, TCSANOW, &raw) == 0);
        }
        host::write_fully(output_descriptor_, enter_sequence_.data(), enter_sequence_.size(),
                          restore_patience_milliseconds);
        update_size();
    }

    void update_size() {
        winsize size{};
        int columns = fallback_columns, rows = fallback_rows, cell_width = 0, cell_height = 0;
        if (ioctl(output_descriptor_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
            size.ws_row > 0) {
            columns = size.ws_col;
            rows = size.ws_row;
            cell_width = size.ws_xpixel / size.ws_col;
            cell_height = size.ws_ypixel / size.ws_row;
        }
        encoder_->set_size(columns, rows, cell_width, cell_height);
        repaint_ = true;
    }

    // Acts on the signals the host noted: a resize re-fits the picture, a stop gives the
    // terminal back and stops, a continue takes it over again.
    void handle_events() {
        if (!entered_) {
            return;
        }
        bool continued = host::take_signal(SIGCONT);
        if (host::take_signal(SIGTSTP)) {
            output_.drop();
            give_back_terminal();
            // SIGSTOP rather than the default SIGTSTP, which the kernel would drop for a
            // process group without a shell to resume it.
            kill(getpid(), SIGSTOP);
            // Running again: SIGCONT has come.
            host::take_signal(SIGCONT);
            continued = true;
        }
        if (continued) {
            host::take_signal(SIGWINCH);
            output_.drop();
            take_terminal();
            encoder_->repaint_all();
        }
        if (host::take_signal(SIGWINCH)) {
            update_size();
        }
    }

    // Sleeps until the monotonic deadline (negative: none), a key (with keys), a signal, or the
    // terminal takes more of a picture that waits.
    void wait_for_events(int64_t deadline, bool keys) {
        host::WaitDescriptor watched[2];
        size_t count = 0;
        const bool output_waits = output_.busy();
        if (output_waits) {
            watched[count++] = {output_descriptor_, true, false};
        }
        if (keys && input_descriptor_ >= 0 && !input_closed_) {
            watched[count++] = {input_descriptor_, false, false};
        }
        host::sleep_until(deadline, std::span(watched, count));
        if (output_waits && watched[0].ready) {
            output_.flush();
        }
    }

    void read_keys(KeyboardBuffer& keyboard) {
        if (input_descriptor_ < 0 || input_closed_) {
            return;
        }
        char bytes[512];
        // A bounded number of reads, so that a flood of input cannot hold up the picture.
        for (int reads = 0; reads < 16; ++reads) {
            pollfd input{input_descriptor_, POLLIN, 0};
            if (poll(&input, 1, 0) <= 0) {
                break;
            }
            if ((input.revents & POLLNVAL) != 0) {
                input_closed_ = true;
                break;
            }
            ssize_t count = read(input_descriptor_, bytes, sizeof bytes);
            if (count > 0) {
                parser_->feed(bytes, static_cast<size_t>(count), host::monotonic_nanoseconds(),
                              keyboard);
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of input, or the terminal hung up: no key can come any more, so an
                // Escape or a sequence still waiting is the keys it was.
                input_closed_ = true;
                parser_->finish(keyboard);
                break;
            }
        }
        parser_->expire(host::monotonic_nanoseconds(), keyboard);
    }

    // Where pictures go out on the shell's own (blocking) descriptor, a picture is written
    // only when the terminal has room for more.
    bool terminal_has_room() const {
        if (own_output_ >= 0) {
            return true;
        }
        pollfd room{output_descriptor_, POLLOUT, 0};
        return poll(&room, 1, 0) > 0 && (room.revents & POLLOUT) != 0;
    }

    std::optional<TerminalCodes> codes_;
    std::optional<CellEncoder> encoder_;
    std::optional<InputParser> parser_;
    TerminalOutput output_;
    int own_output_ = -1, own_input_ = -1;
    int output_descriptor_ = STDOUT_FILENO, input_descriptor_ = -1;
    bool input_closed_ = false;
    bool entered_ = false;
    std::string enter_sequence_;
    std::string bell_;
    std::string frame_;
    std::string held_console_text_[2];
    std::optional<RetraceClock> retrace_;
    std::optional<PicturePace> pace_;
    Picture last_picture_{};
    bool have_picture_ = false;
    bool repaint_ = true;
    bool skipped_ = false;
    uint64_t shown_serial_ = 0;
};

}  // namespace

bool terminal_reachable(const Options&) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return false;
    }
    static int known = -1;
    if (known < 0) {
        TerminalCapabilities capabilities;
        std::string message;
        known = terminal::load_terminal_capabilities(nullptr, STDOUT_FILENO, capabilities, message)
                    ? 1
                    : 0;
    }
    return known == 1;
}

std::unique_ptr<FrontEnd> make_terminal_front_end() {
    return std::make_unique<TerminalFrontEnd>();
}

}  // namespace platform
