/*
 * Writes straight to the descriptor and queues in pending_ only what it refuses as full, with
 * sent_ marking how much of the queue has gone out. While anything is queued, send only appends,
 * so later flush calls must move it on.
 */
#include "platform/frontends/terminal/terminal_output.h"

#include <unistd.h>

#include <cerrno>

namespace platform::terminal {

void TerminalOutput::send(const char* bytes, size_t size) {
    if (size == 0) {
        return;
    }
    if (busy()) {
        pending_.append(bytes, size);
        return;
    }
    pending_.clear();
    sent_ = 0;
    size_t written_now = 0;
    bool full_for_now = false;
    while (written_now < size) {
        ssize_t written = write(descriptor_, bytes + written_now, size - written_now);
        if (written > 0) {
            written_now += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // Full for now: the rest waits. Any other error: the terminal is gone.
            full_for_now = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
    }
    if (full_for_now) {
        // If 4 of 10 bytes went out, the last 6 are copied with sent_ at 0, so the caller may
        // reuse its buffer.
        pending_.assign(bytes + written_now, size - written_now);
    }
}

bool TerminalOutput::flush() {
    while (busy()) {
        ssize_t written = write(descriptor_, pending_.data() + sent_, pending_.size() - sent_);
        if (written > 0) {
            sent_ += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        } else {
            // Emptying the queue ends the loop, so flush returns true here too: nothing waits,
            // which does not mean the bytes arrived.
            drop();  // the terminal is gone; nothing will ever take these bytes
        }
    }
    drop();
    return true;
}

void TerminalOutput::drop() {
    pending_.clear();
    sent_ = 0;
}

}  // namespace platform::terminal
