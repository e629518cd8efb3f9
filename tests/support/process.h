// Test support: the one way the tests start a process, the real wirescape binary or a tool
// (Xvfb, tmux, a shell): run to its end with some input, or started to be signalled and waited
// for while the test does its part. Standard output and error are kept in memory files, so
// nothing is left behind and a process that writes much never blocks on them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// How a process ended, as the system reports it.
struct Ending {
    // False when a wait gave up while the process still ran.
    bool ended = false;
    // Its exit status, when it exited.
    int exit_status = -1;
    // The signal that killed it, or 0 when it exited.
    int signal = 0;

    bool killed_by_signal() const { return ended && signal != 0; }
    // As a shell reports it: the exit status, or 128 + the signal's number; -1 while running.
    int shell_status() const { return !ended ? -1 : signal != 0 ? 128 + signal : exit_status; }
};

// What to start, and in what surroundings.
struct Launch {
    // A path, or a name looked up in PATH.
    std::string program = WIRESCAPE_BINARY;
    // The arguments after the program's name.
    std::vector<std::string> arguments;
    // Variables, NAME=value, set in the test's own environment (replacing its own of the same
    // names); with clean_environment, the whole environment.
    std::vector<std::string> environment;
    bool clean_environment = false;
    // The working folder; empty for the test's own.
    std::string folder;
    // Standard input: these bytes through a pipe that is closed after them; without them,
    // /dev/null.
    std::optional<std::string> input;
    // A terminal, for standard input and output both, in a session of its own; -1 for none.
    int terminal = -1;
};

class Process {
  public:
    explicit Process(const Launch& launch);
    // A process still running is killed (SIGKILL) and reaped.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;

    // Waits until the process has ended or the time is up, and says which.
    Ending wait(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits for as long as it takes.
    Ending wait_to_end();

    // What it has written so far.
    std::string output() const;
    std::string error() const;

  private:
    bool reap(int options);

    pid_t pid_ = -1;
    Ending ending_;
    int output_ = -1, error_ = -1;
};

// What a process run to its end gave.
struct ProcessRun {
    Ending ending;
    std::string output;
    std::string error;
};

// Starts the process and waits for its end, sending a signal after signal_after when
// signal_number is not 0.
ProcessRun run(const Launch& launch, int signal_number = 0,
               std::chrono::milliseconds signal_after = std::chrono::milliseconds(0));

}  // namespace test_support
