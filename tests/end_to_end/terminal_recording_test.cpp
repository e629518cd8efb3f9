// A recording on the real clock: the terminal front-end on a pseudo-terminal, its pictures
// recorded as they are shown, for as long as the run lasts.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/gif_file.h"
#include "support/run_program.h"

namespace {

TEST(TerminalRecording, PlaysForAsLongAsTheRunLasted) {
    const std::string folder = test_support::temporary_folder();
    const std::string recording = folder + "/terminal.gif";
    int terminal = -1;
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        const std::string record = "--record=" + recording;
        // On the terminal --seconds counts real seconds.
        execl(WIRESCAPE_BINARY, WIRESCAPE_BINARY, "--display=terminal", "--fps=30", "--seconds=1.5",
              "--seed=3", record.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // What the program draws is read and dropped until the terminal closes with its end.
    char buffer[65536];
    for (;;) {
        pollfd readable{terminal, POLLIN, 0};
        if (poll(&readable, 1, 10000) <= 0 || read(terminal, buffer, sizeof buffer) <= 0) {
            break;
        }
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    test_support::GifAnimation animation;
    std::string error;
    ASSERT_TRUE(test_support::read_gif(recording, animation, error)) << error;
    // From the first picture, soon after the start, to the end at 1.5 s.
    EXPECT_GE(animation.total_hundredths(), 130);
    EXPECT_LE(animation.total_hundredths(), 160);
    // A digital clock that turns: nearly every one of the thirty slots a second has a frame.
    EXPECT_GE(animation.frames.size(), 30u);
    for (const test_support::GifFrame& frame : animation.frames) {
        EXPECT_GE(frame.delay_hundredths, 2);
    }
    const std::string command = "rm -rf '" + folder + "'";
    [[maybe_unused]] int ignored = std::system(command.c_str());
}

}  // namespace
