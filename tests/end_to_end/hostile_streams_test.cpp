// The real binary under streams and paths a hostile environment hands it: endless or closed
// standard streams, outputs that cannot be written, special files, a reader that goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/run_program.h"

namespace {

using test_support::read_file;

const std::string headless =
    std::string(WIRESCAPE_BINARY) + " --display=headless --seed=1 --time=10:08:00";

using test_support::run_shell;
using test_support::ShellRun;

std::vector<std::string> read_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Every line of a trace is a whole operation: a name, then its arguments or its result.
void expect_whole_lines(const std::string& trace) {
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    for (const std::string& line : read_lines_of(trace)) {
        EXPECT_TRUE(line.rfind("select_video_mode", 0) == 0 || line.rfind("set_", 0) == 0 ||
                    line.rfind("move_pen_to", 0) == 0 || line.rfind("draw_line_to", 0) == 0 ||
                    line.rfind("key_waiting -> ", 0) == 0 || line.rfind("read_", 0) == 0 ||
                    line.rfind("query_display_config -> ", 0) == 0 ||
                    line.rfind("write_text \"", 0) == 0 || line.rfind("clear_display", 0) == 0)
            << "'" << line << "'";
    }
}

class HostileStreams : public ::testing::Test {
  protected:
    std::string folder = test_support::temporary_folder();
    void TearDown() override { std::filesystem::remove_all(folder); }
};

struct Case {
    const char* name;
    std::string line;  // bash, run in the test's folder; $W stands for the headless program
    int status;
    const char* error;  // what standard error must begin with
};

TEST_F(HostileStreams, EachEndsSoundlyWithTheRightStatusAndOneLine) {
    const std::vector<Case> cases = {
        // An endless input is read only as fast as keys are taken: the first key ends the run.
        {"endless input", "$W --seconds=1 </dev/zero; echo $? >status", 0, ""},
        // A closed standard input is an input that has ended; it is never reused.
        {"closed input", "$W --seconds=2 /S <&-; echo $? >status", 0, ""},
        {"trace on a full device", "$W --seconds=2 --trace=/dev/full; echo $? >status", 1,
         "wirescape: cannot write trace file '/dev/full': No space left on device\n"},
        {"snapshot that cannot be written",
         "$W --seconds=2 --snapshot=/proc/version; echo $? >status", 1,
         "wirescape: cannot write snapshot file '/proc/version': "},
        {"one file for two outputs",
         "touch out; ln -s out link; $W --seconds=2 --snapshot=link --trace=out; echo $? >status",
         2, "wirescape: --snapshot and --trace name the same file 'out'\n"},
        {"trace into a FIFO nobody reads",
         "mkfifo pipe; $W --seconds=2 --trace=pipe; echo $? >status", 2,
         "wirescape: cannot write trace file 'pipe': nothing reads from it\n"},
        {"snapshot into a FIFO nobody reads",
         "mkfifo pipe; $W --seconds=2 --snapshot=pipe; echo $? >status", 1,
         "wirescape: cannot write snapshot file 'pipe': No such device or address\n"},
        {"snapshot into a device", "$W --seconds=2 --snapshot=/dev/null; echo $? >status", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scratch = folder + "/" + std::to_string(&c - cases.data());
        ASSERT_EQ(mkdir(scratch.c_str(), 0755), 0);
        std::string line = c.line;
        line.replace(line.find("$W"), 2, headless);
        const ShellRun run = run_shell(scratch, line);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.error.rfind(c.error, 0), 0u) << run.error;
        EXPECT_EQ(run.error.find('\n'),
                  run.error.empty() ? std::string::npos : run.error.size() - 1)
            << run.error;
    }
    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

TEST_F(HostileStreams, ASymbolicLinkIsFollowedAndStays) {
    const ShellRun run = run_shell(
        folder, "ln -s picture.png link.png; " + headless +
                    " --seconds=2 --snapshot=link.png; echo $? >status; test -L link.png");
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(read_file(folder + "/picture.png").substr(1, 3), "PNG");
}

// Closed standard output and error are opened on /dev/null first, so what the program writes
// there (the bells, a switch error) never lands in a file it opened.
TEST_F(HostileStreams, ClosedStandardStreamsAreNotTakenByTheTrace) {
    run_shell(folder,
              "printf \"xx\\033[F\" | " + headless + " --seconds=2 /S --trace=bells.txt >&-");
    const std::string bells = read_file(folder + "/bells.txt");
    EXPECT_EQ(bells.find('\a'), std::string::npos);
    expect_whole_lines(bells);
    const ShellRun error =
        run_shell(folder, headless + " /T4 --trace=error.trace 2>&-; echo $? >status");
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(read_file(folder + "/error.trace").find("Valid range"), std::string::npos);
}

// A reader that goes away ends the run as an ending signal does: the trace holds every
// operation traced before it, each line whole.
TEST_F(HostileStreams, AReaderThatGoesAwayEndsTheRunWithTheTraceWhole) {
    const ShellRun run = run_shell(folder, "{ sleep 0.3; printf x; sleep 3; } | " + headless +
                                               " --seconds=100000 /S --trace=trace.txt | true; "
                                               "echo ${PIPESTATUS[1]} >status");
    EXPECT_EQ(run.status, 128 + SIGPIPE) << run.error;
    const std::string trace = read_file(folder + "/trace.txt");
    expect_whole_lines(trace);
    // Everything up to the bell that met the closed pipe, and the cube drawn after it.
    EXPECT_NE(trace.find("read_key_code -> 0x2D78\n"), std::string::npos);
}

}  // namespace

namespace {

// A run an ending signal ended dies by that signal once it has put everything back, so a parent
// sees it killed by the signal, as with any other program; a QUIT leaves no core file behind.
TEST(EndingSignals, TheRunDiesByTheSignalAfterFinishingItsOutputs) {
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(number);
        const std::string folder = test_support::temporary_folder();
        const std::string trace = folder + "/trace.txt";
        test_support::Launch launch;
        launch.arguments = {"--display=headless", "--fps=10", "--seconds=100000",
                            "--trace=" + trace};
        launch.folder = folder;
        test_support::Process program(launch);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        program.signal(number);
        const test_support::Ending ending = program.wait();
        EXPECT_TRUE(ending.killed_by_signal());
        EXPECT_EQ(ending.signal, number);
        const std::string written = read_file(trace);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back(), '\n');
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename(), "trace.txt") << "a core file, perhaps";
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
