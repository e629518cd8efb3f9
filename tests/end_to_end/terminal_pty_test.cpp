// The terminal front-end on a terminal that stops reading: the emulated display keeps its
// pace and the program stays alive to its end instead of waiting on the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/process.h"

namespace {

using namespace std::chrono_literals;

// Reads what the terminal side has for up to a while; how many bytes came.
size_t drain(int master, std::chrono::milliseconds limit) {
    size_t total = 0;
    auto until = std::chrono::steady_clock::now() + limit;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd readable{master, POLLIN, 0};
        if (poll(&readable, 1, 20) <= 0) {
            continue;
        }
        ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        total += static_cast<size_t>(count);
    }
    return total;
}

TEST(TerminalOnAStalledTerminal, TheRunEndsOnTimeWhileNothingIsRead) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 160;
    size.ws_row = 50;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    // Only the program's side of the terminal is handed on to it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    test_support::Launch launch;
    // --seconds ends the run like a key after that much wall time.
    launch.arguments = {"--display=terminal", "--fps=60", "--seconds=2"};
    launch.environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    launch.terminal = slave;
    test_support::Process program(launch);
    close(slave);
    // The picture comes; then the terminal stops reading, and its buffer fills.
    EXPECT_GT(drain(master, 500ms), 0u);

    // A program that waited on the full terminal would still be there when it is read again.
    const test_support::Ending ending = program.wait(9s);
    drain(master, 100ms);
    close(master);
    ASSERT_TRUE(ending.ended) << "the program was stuck on the terminal that did not read";
    EXPECT_FALSE(ending.killed_by_signal()) << "signal " << ending.signal;
    EXPECT_EQ(ending.exit_status, 0);
}

}  // namespace
