// The terminal front-end on a terminal that stops reading: the emulated display keeps its
// pace and the program stays alive to its end instead of waiting on the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        dup2(slave, 0);
        dup2(slave, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(master);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // --seconds ends the run like a key after that much wall time.
        execl(WIRESCAPE_BINARY, WIRESCAPE_BINARY, "--display=terminal", "--fps=60", "--seconds=2",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    // The picture comes; then the terminal stops reading, and its buffer fills.
    EXPECT_GT(drain(master, 500ms), 0u);

    // A program that waited on the full terminal would still be there when it is read again.
    int status = -1;
    pid_t ended = 0;
    auto give_up = std::chrono::steady_clock::now() + 9s;
    while (ended == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(50ms);
        ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    drain(master, 100ms);
    close(master);
    ASSERT_EQ(ended, child) << "the program was stuck on the terminal that did not read";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
