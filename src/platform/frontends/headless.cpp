/*
 * Runs the program with no picture, on a clock that moves only as retraces are counted, and takes
 * keys from standard input. Bytes read gather in pending_, and decode_headless_keys turns them
 * into key codes for the buffer. Both key methods use that path: poll_keys with a zero timeout,
 * wait_for_key by blocking. Once the input is found closed, the decoder holds nothing back.
 */
#include "platform/frontends/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/bios_clock.h"

namespace platform {

namespace {

class HeadlessFrontEnd final : public FrontEnd {
  public:
    bool open(const Options& options, std::string&) override {
        rate_ = options.fps;
        start_seconds_ = options.start_time ? *options.start_time : local_seconds_of_day();
        // A terminal on standard input is the user's, not a script of keys.
        input_open_ = options.display == DisplayKind::headless &&
                      options.keys_from_standard_input && isatty(STDIN_FILENO) == 0;
        return true;
    }

    void enter_graphics(const Picture&) override {}
    void leave_graphics() override {}
    void show(const Picture&) override {}

    // Does not sleep: it counts the retrace, which is all that moves clock_ticks on, and returns
    // at once.
    bool wait_for_retrace() override {
        ++retraces_;
        return pending_signal() == 0;
    }

    void poll_keys(KeyboardBuffer& keyboard) override {
        while (input_open_ && readable(0)) {
            read_some();
        }
        // Decoded after the reading loop, so an end of input met there already counts and an
        // unfinished escape sequence is released in this same call.
        decode_headless_keys(pending_, !input_open_, keyboard);
    }

    bool wait_for_key(KeyboardBuffer& keyboard) override {
        for (;;) {
            // Decoding comes before the test for closed input, so a last lone escape byte still
            // becomes a key before false is returned.
            decode_headless_keys(pending_, !input_open_, keyboard);
            if (keyboard.code_waiting()) {
                return true;
            }
            if (!input_open_ || pending_signal() != 0) {
                return false;
            }
            if (readable(-1)) {
                read_some();
            }
        }
    }

    // At 60 retraces a second, 3600 of them from midnight make 60 seconds, which is count 1092.
    int32_t clock_ticks() override {
        double seconds =
            std::fmod(start_seconds_ + static_cast<double>(retraces_) / rate_, seconds_per_day);
        return bios_ticks_at(seconds);
    }

    AdapterKind monitor(const Options& options) const override {
        // Without a display of any kind the emulated PC has only a monochrome monitor.
        return options.display == DisplayKind::headless ? options.adapter : AdapterKind::mono;
    }

  private:
    // Waits up to timeout milliseconds (-1: for ever) for standard input or a signal.
    bool readable(int timeout) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}};
        // The second descriptor only ends the wait: its result is not looked at, and wait_for_key
        // asks pending_signal itself. It is left out when its number is negative.
        int ready = poll(watched, signal_wakeup_fd() >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            return false;
        }
        if (watched[0].revents & (POLLNVAL | POLLERR)) {
            input_open_ = false;
            return false;
        }
        // A hang-up counts as readable, so that read_some gets to the end of input and closes it.
        return (watched[0].revents & (POLLIN | POLLHUP)) != 0;
    }

    void read_some() {
        char bytes[256];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0) {
            pending_.append(bytes, static_cast<size_t>(count));
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Zero bytes means the end of input; an interrupted read, or one with nothing ready,
            // leaves it open for another try.
            input_open_ = false;
        }
    }

    int rate_ = 60;
    double start_seconds_ = 0;
    uint64_t retraces_ = 0;
    bool input_open_ = false;
    std::string pending_;
};

}  // namespace

std::unique_ptr<FrontEnd> make_headless_front_end() {
    return std::make_unique<HeadlessFrontEnd>();
}

void decode_headless_keys(std::string& pending, bool at_end, KeyboardBuffer& keyboard) {
    size_t used = 0;
    while (used < pending.size()) {
        unsigned char byte = static_cast<unsigned char>(pending[used]);
        if (byte == 0x1B) {
            size_t left = pending.size() - used;
            // With "x\e[" pending, x is pushed and the other two bytes wait. Escape followed by a
            // byte other than [ cannot begin an arrow key, so it is not held.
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
                // An unknown letter, as in "\e[Z", falls through: the escape is pushed alone, then
                // [ and Z as keys of their own.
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
    // Drops only the bytes already turned into keys, so the next read is appended to a held start.
    pending.erase(0, used);
}

}  // namespace platform
