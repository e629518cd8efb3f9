// Test support: runs the real wirescape binary with arguments and standard input, and gives back
// its exit status and what it wrote to standard output and standard error.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace test_support {

struct ProgramRun {
    int status = -1;     // exit status, or 128 + signal when a signal ended it
    int signal = 0;      // the signal that ended it, or 0 when it exited
    std::string output;  // standard output
    std::string error;   // standard error
};

// Starts WIRESCAPE_BINARY with these arguments; input is written to its standard input, which is
// then closed. A signal is sent after signal_after_ms when signal_number is nonzero.
inline ProgramRun run_program(const std::vector<std::string>& arguments,
                              const std::string& input = "", int signal_number = 0,
                              int signal_after_ms = 0) {
    Launch launch;
    launch.arguments = arguments;
    launch.input = input;
    const ProcessRun run =
        test_support::run(launch, signal_number, std::chrono::milliseconds(signal_after_ms));
    return ProgramRun{run.ending.shell_status(), run.ending.signal, run.output, run.error};
}

inline std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct ShellRun {
    int status;
    std::string error;
};

// Runs one line of bash in folder, standard error kept; the status is the program's, not the
// shell's, where the line writes it to the file "status"; -1 when the line could not be run.
inline ShellRun run_shell(const std::string& folder, const std::string& line) {
    Launch launch;
    launch.program = "timeout";
    launch.arguments = {"30", "bash", "-c", line};
    launch.folder = folder;
    const ProcessRun run = test_support::run(launch);
    std::string status = read_file(folder + "/status");
    if (status.empty() && run.ending.ended) {
        status = std::to_string(run.ending.shell_status());
    }
    return ShellRun{status.empty() ? -1 : std::atoi(status.c_str()), run.error};
}

// A fresh folder for one test's files.
inline std::string temporary_folder() {
    char pattern[] = "/tmp/wirescape-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

}  // namespace test_support
