/*
 * Starts a program with fork and exec, feeds it any input from inside the constructor, and
 * collects its end through waitpid. Both output streams go to memory files that parent and child
 * share, so they can be read while the child runs or after it has gone. Waiting, signalling and
 * destruction all depend on the ending that reap() records once, which stops a finished process
 * from being waited for or signalled again.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

std::string contents(int descriptor) {
    std::string text;
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        return text;
    }
    text.resize(static_cast<size_t>(status.st_size));
    // Reads at offset 0 without moving the file position, which the child shares through its
    // duplicated descriptor; moving it would change where the child writes next.
    const ssize_t count = pread(descriptor, text.data(), text.size(), 0);
    text.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return text;
}

std::string name_of(const std::string& variable) {
    return variable.substr(0, variable.find('='));
}

// Inherited variables that the launch also sets are left out, so no name appears with both an old
// and a new value. With PATH=/a inherited and PATH=/b given, only PATH=/b is passed on.
std::vector<std::string> environment_for(const Launch& launch) {
    std::vector<std::string> variables;
    if (!launch.clean_environment) {
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string name = name_of(*variable);
            bool replaced = false;
            for (const std::string& given : launch.environment) {
                replaced = replaced || name_of(given) == name;
            }
            if (!replaced) {
                variables.push_back(*variable);
            }
        }
    }
    variables.insert(variables.end(), launch.environment.begin(), launch.environment.end());
    return variables;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// exec. The closing null is how exec finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

Process::Process(const Launch& launch) {
    output_ = memfd_create("standard output", MFD_CLOEXEC);
    error_ = memfd_create("standard error", MFD_CLOEXEC);
    int input[2] = {-1, -1};
    // Close-on-exec matters for the write end: a copy left open in the child would keep its
    // standard input from ever reaching end of file. The dup2 copies below don't inherit the flag,
    // so they survive exec.
    if (launch.input && pipe2(input, O_CLOEXEC) != 0) {
        return;
    }
    // Made before the fork, so the child only switches descriptors and starts the program.
    std::vector<std::string> arguments = {launch.program};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> variables = environment_for(launch);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(variables);
    pid_ = fork();
    if (pid_ == 0) {
        if (launch.terminal >= 0) {
            setsid();
            dup2(launch.terminal, 0);
            dup2(launch.terminal, 1);
        } else {
            const int source = launch.input ? input[0] : ::open("/dev/null", O_RDONLY);
            dup2(source, 0);
            dup2(output_, 1);
        }
        dup2(error_, 2);
        if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) {
            // _exit skips the exit handlers and stream buffers copied from the test process, which
            // exit would run and flush a second time.
            _exit(127);
        }
        execvpe(launch.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (launch.input) {
        // With the parent's read end closed, writing to a child that has gone fails instead of
        // blocking on a full pipe.
        close(input[0]);
        // A program that ends without reading all of it must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        const std::string& bytes = *launch.input;
        size_t written = 0;
        while (pid_ > 0 && written < bytes.size()) {
            const ssize_t count = write(input[1], bytes.data() + written, bytes.size() - written);
            if (count <= 0) {
                break;
            }
            written += static_cast<size_t>(count);
        }
        close(input[1]);
    }
}

Process::~Process() {
    // Once reaped, the process number may belong to another process, so only an unreaped child is
    // killed. The blocking reap then leaves no zombie.
    if (pid_ > 0 && !ending_.ended) {
        kill(pid_, SIGKILL);
        reap(0);
    }
    for (int descriptor : {output_, error_}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

void Process::signal(int number) const {
    if (pid_ > 0 && !ending_.ended) {
        kill(pid_, number);
    }
}

bool Process::reap(int options) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs, so this returns false; after a recorded
    // end it returns true without another wait.
    if (pid_ <= 0 || ending_.ended || waitpid(pid_, &status, options) != pid_) {
        return ending_.ended;
    }
    ending_.ended = true;
    if (WIFSIGNALED(status)) {
        ending_.signal = WTERMSIG(status);
    } else {
        ending_.exit_status = WEXITSTATUS(status);
    }
    return true;
}

// Polls before checking the time, so even a limit of zero notices a process that has already
// ended.
Ending Process::wait(std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!reap(WNOHANG) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ending_;
}

Ending Process::wait_to_end() {
    reap(0);
    return ending_;
}

std::string Process::output() const {
    return contents(output_);
}

std::string Process::error() const {
    return contents(error_);
}

ProcessRun run(const Launch& launch, int signal_number, std::chrono::milliseconds signal_after) {
    Process process(launch);
    if (signal_number != 0) {
        std::this_thread::sleep_for(signal_after);
        process.signal(signal_number);
    }
    ProcessRun result;
    // The output is read only after this wait, so it includes everything the process wrote before
    // it ended.
    result.ending = process.wait_to_end();
    result.output = process.output();
    result.error = process.error();
    return result;
}

}  // namespace test_support
