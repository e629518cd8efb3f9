#include "platform/frontends/headless/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host.h"

namespace platform {

namespace {

class HeadlessFrontEnd final : public FrontEnd {
  public:
    bool open(const Options& options, std::string&) override {
        // A terminal on standard input is the user's, not a script of keys.
        input_open_ = options.keys_from_standard_input && isatty(STDIN_FILENO) == 0;
        return true;
    }

    void enter_graphics(const Picture&) override {}
    void leave_graphics() override {}
    void show(const Picture&) override {}

    bool wait_for_retrace() override { return host::ending_signal() == 0; }

    // Nothing is shown, so nothing needs to know what changed.
    bool follows_changes() const override { return false; }

    void poll_keys(KeyboardBuffer& keyboard, KeyPoll) override {
        decode_headless_keys(pending_, !input_open_, keyboard);
        // Input is read only while the buffer has room for what it brings, so an endless input
        // is taken no faster than the program takes its keys.
        while (input_open_ && !keyboard.full() && !holds_a_key() && readable(0)) {
            read_some();
            decode_headless_keys(pending_, !input_open_, keyboard);
        }
    }

    bool wait_for_key(KeyboardBuffer& keyboard) override {
        for (;;) {
            decode_headless_keys(pending_, !input_open_, keyboard);
            if (keyboard.code_waiting()) {
                return true;
            }
            if (!input_open_ || host::ending_signal() != 0) {
                return false;
            }
            if (readable(-1)) {
                read_some();
            }
        }
    }

    // More than the start of an escape sequence waits to be decoded.
    bool holds_a_key() const { return pending_.size() > 2; }

  private:
    // Waits up to timeout milliseconds (-1: for ever) for standard input or a signal.
    bool readable(int timeout_milliseconds) {
        host::WaitDescriptor input{STDIN_FILENO, false, false};
        const int64_t deadline =
            timeout_milliseconds < 0
                ? -1
                : host::monotonic_nanoseconds() + int64_t{timeout_milliseconds} * 1000000;
        if (timeout_milliseconds == 0) {
            pollfd now{STDIN_FILENO, POLLIN, 0};
            if (poll(&now, 1, 0) < 0) {
                return false;
            }
            if ((now.revents & POLLNVAL) != 0) {
                input_open_ = false;
                return false;
            }
            return (now.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        }
        return host::sleep_until(deadline, std::span(&input, 1)) == host::Woken::ready;
    }

    void read_some() {
        char bytes[256];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0) {
            pending_.append(bytes, static_cast<size_t>(count));
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            input_open_ = false;
        }
    }

    bool input_open_ = false;
    std::string pending_;
};

// No display at all: a monochrome monitor, no picture and no keys.
class NoDisplayFrontEnd final : public FrontEnd {
  public:
    bool open(const Options&, std::string&) override { return true; }
    void enter_graphics(const Picture&) override {}
    void leave_graphics() override {}
    void show(const Picture&) override {}
    bool wait_for_retrace() override { return host::ending_signal() == 0; }
    void poll_keys(KeyboardBuffer&, KeyPoll) override {}
    bool wait_for_key(KeyboardBuffer&) override { return false; }
    AdapterKind monitor(const Options&) const override { return AdapterKind::mono; }
    bool follows_changes() const override { return false; }
};

}  // namespace

std::unique_ptr<FrontEnd> make_headless_front_end() {
    return std::make_unique<HeadlessFrontEnd>();
}

std::unique_ptr<FrontEnd> make_no_display_front_end() {
    return std::make_unique<NoDisplayFrontEnd>();
}

void decode_headless_keys(std::string& pending, bool at_end, KeyboardBuffer& keyboard) {
    size_t used = 0;
    while (used < pending.size() && !keyboard.full()) {
        unsigned char byte = static_cast<unsigned char>(pending[used]);
        if (byte == 0x1B) {
            size_t left = pending.size() - used;
            if (left < 3 && !at_end && (left == 1 || pending[used + 1] == '[')) {
                break;  // may be the start of an arrow key still on its way
            }
            if (left >= 3 && pending[used + 1] == '[') {
                uint16_t code = 0;
                switch (pending[used + 2]) {
                    case 'A':
                        code = bios_up;
                        break;
                    case 'B':
                        code = bios_down;
                        break;
                    case 'C':
                        code = bios_right;
                        break;
                    case 'D':
                        code = bios_left;
                        break;
                    case 'F':
                        code = bios_end;
                        break;
                    default:
                        break;
                }
                if (code != 0) {
                    keyboard.push(code);
                    used += 3;
                    continue;
                }
            }
        }
        keyboard.push(bios_code_for_character(byte));
        ++used;
    }
    pending.erase(0, used);
}

}  // namespace platform
