// Test support: runs the real wirescape binary with arguments and standard input, and gives back
// its exit status and what it wrote to standard output and standard error.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
    int status = -1;     // exit status, or 128 + signal when a signal ended it
    std::string output;  // standard output
    std::string error;   // standard error
};

// Starts WIRESCAPE_BINARY with these arguments; input is written to its standard input, which is
// then closed. A signal is sent after signal_after_ms when signal_number is nonzero.
inline ProgramRun run_program(const std::vector<std::string>& arguments,
                              const std::string& input = "", int signal_number = 0,
                              int signal_after_ms = 0) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return {};
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        std::vector<char*> argv;
        std::string binary = WIRESCAPE_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    while (written < input.size()) {
        ssize_t count = write(in[1], input.data() + written, input.size() - written);
        if (count <= 0)
            break;
        written += static_cast<size_t>(count);
    }
    close(in[1]);
    ProgramRun run;
    if (signal_number != 0) {
        usleep(static_cast<useconds_t>(signal_after_ms) * 1000);
        kill(child, signal_number);
    }
    pollfd watched[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(watched, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd >= 0 && (watched[i].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                ssize_t count = read(watched[i].fd, buffer, sizeof buffer);
                if (count <= 0) {
                    close(watched[i].fd);
                    watched[i].fd = -1;
                    --open_streams;
                } else {
                    (i == 0 ? run.output : run.error).append(buffer, static_cast<size_t>(count));
                }
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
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
    const std::string command = "cd '" + folder + "' && timeout 30 bash -c '" + line +
                                "' 2>error.txt; echo $? > shell-status";
    [[maybe_unused]] const int ran = std::system(command.c_str());
    std::string status = read_file(folder + "/status");
    if (status.empty()) {
        status = read_file(folder + "/shell-status");
    }
    return ShellRun{status.empty() ? -1 : std::atoi(status.c_str()),
                    read_file(folder + "/error.txt")};
}

// A fresh folder for one test's files.
inline std::string temporary_folder() {
    char pattern[] = "/tmp/wirescape-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

}  // namespace test_support
