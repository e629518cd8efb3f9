#include "platform/frontends/terminal/terminal_output.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform::terminal {

namespace {

int64_t milliseconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool write_fully(int descriptor, const char* data, size_t size,
                 int patience_milliseconds) noexcept {
    const int saved_errno = errno;
    int64_t last_progress = milliseconds_now();
    bool complete = true;
    while (size > 0) {
        ssize_t written = write(descriptor, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            last_progress = milliseconds_now();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            complete = false;
            break;
        }
        int64_t waited = milliseconds_now() - last_progress;
        if (waited >= patience_milliseconds) {
            complete = false;
            break;
        }
        pollfd room{descriptor, POLLOUT, 0};
        poll(&room, 1, static_cast<int>(patience_milliseconds - waited));
    }
    errno = saved_errno;
    return complete;
}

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
