// Debian's own screen-saver daemon, xscreensaver 6, running wirescape as a user's ~/.xscreensaver
// tells it to: the daemon on a virtual X server, as an unprivileged user (it runs no programs for
// root), with a home of its own, a copy of the program on its PATH and the entries users write.
// What a user would see is read back from the server; what is left running, from /proc.
//
// The daemon's graphics process (xscreensaver-gfx) makes the window each program draws in and
// ends the program with a signal; when it is killed itself, nothing ends the program but the
// program's own notice that its window went with it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/process.h"
#include "support/window_on_xvfb.h"

namespace {

using namespace std::chrono_literals;
using namespace test_support;
using platform::window::Area;
namespace fs = std::filesystem;

// One process as /proc tells of it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    // Clock ticks from boot to its start: with the id, it names one process even once the id
    // has been given to another.
    unsigned long long start_ticks = 0;
    // Its program's name, cut to 15 characters.
    std::string name;
};

std::optional<ProcessEntry> process_entry(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    // The name stands in parentheses and may hold blanks and parentheses of its own.
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) {
        return std::nullopt;
    }
    ProcessEntry entry;
    entry.pid = pid;
    entry.name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 2));
    fields >> entry.state >> entry.parent;
    // Fields 5 to 21 lie between the parent (4) and the start time (22).
    std::string skipped;
    for (int field = 5; field <= 21; ++field) {
        fields >> skipped;
    }
    fields >> entry.start_ticks;
    return fields ? std::optional<ProcessEntry>(entry) : std::nullopt;
}

std::vector<ProcessEntry> all_processes() {
    std::vector<ProcessEntry> entries;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator("/proc", error)) {
        const std::string name = item.path().filename();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            if (std::optional<ProcessEntry> entry = process_entry(std::stoi(name))) {
                entries.push_back(*entry);
            }
        }
    }
    return entries;
}

// Still the same process, and not yet ended: a zombie has ended, whoever has yet to reap it.
bool alive(const ProcessEntry& seen) {
    const std::optional<ProcessEntry> now = process_entry(seen.pid);
    return now && now->start_ticks == seen.start_ticks && now->state != 'Z' && now->state != 'X';
}

bool descends_from(const ProcessEntry& entry, pid_t ancestor,
                   const std::map<pid_t, pid_t>& parents) {
    for (pid_t at = entry.parent; at > 1;) {
        if (at == ancestor) {
            return true;
        }
        const auto parent = parents.find(at);
        at = parent != parents.end() ? parent->second : 0;
    }
    return false;
}

// A link of /proc/PID/ (exe, cwd); empty when the process is gone.
std::string proc_link(pid_t pid, const char* link) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/" + link, error).string();
}

// The strings of /proc/PID/cmdline or /proc/PID/environ.
std::vector<std::string> proc_strings(pid_t pid, const char* file) {
    std::ifstream stream("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
    std::vector<std::string> strings;
    for (std::string text; std::getline(stream, text, '\0');) {
        strings.push_back(text);
    }
    return strings;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// An entry of the programs list, as users write it.
struct Entry {
    // What comes before the command: nothing, or a name for the settings dialog to show.
    const char* label;
    // What the daemon is to pass to the program: the entry's own words, as written.
    std::vector<std::string> arguments;
    // A headless run that shows the same still picture; none for the scenes, which move.
    std::vector<std::string> still_picture;
};

// Three forms of the screen savers' own option, the settings dialog's named form, and the
// scenes. The adjustment screen (/S) keeps one picture until a key, which no program run by the
// daemon gets, so what each draws can be compared with its headless snapshot.
const Entry entries[] = {
    {"", {"--root", "/S"}, {"/S"}},
    {"\"Wirescape (EGA)\"  ", {"-root", "--adapter=ega", "/S"}, {"--adapter=ega", "/S"}},
    {"", {"--adapter=cga", "/S"}, {"--adapter=cga", "/S"}},
    {"", {"--root", "--seed=7"}, {}},
};
constexpr int adjustment_screen_entry = 1;
constexpr int scenes_entry = 4;

constexpr int screen_width = 640, screen_height = 480;

// How long the daemon may take to act. Its processes act on a signal or a command at once but,
// now and then, only some ten seconds later (a killed graphics process seen, a graphics process
// ending its program on -deactivate).
constexpr auto daemon_limit = 15s;

class ScreenSaverDaemon : public WindowOnXvfb {
  protected:
    void SetUp() override {
        WindowOnXvfb::SetUp();
        find_user();
        if (IsSkipped()) {
            return;
        }
        make_home();
        ASSERT_TRUE(start_server(screen_width, screen_height, true));
        start_daemon();
    }

    void TearDown() override {
        stop_daemon();
        EXPECT_EQ(core_files(), "") << "a program the daemon ran dumped core";
        WindowOnXvfb::TearDown();
    }

    ~ScreenSaverDaemon() override { stop_daemon(); }

    // xscreensaver-command with these arguments, as the user; whether the daemon took it.
    bool command(const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {"xscreensaver-command"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        Process run(as_user(words, {"DISPLAY=" + server_->display(), "PATH=/usr/bin:/bin"}));
        const Ending ending = run.wait(daemon_limit);
        return ending.shell_status() == 0;
    }

    // The live processes now, in one look at /proc: those under the daemon and, apart, the
    // copies of the program that run outside it. Each is noted, to be ended with the daemon
    // should it outlive it.
    struct Census {
        std::vector<ProcessEntry> under_daemon, programs_outside;
    };
    Census census() {
        Census found;
        const std::vector<ProcessEntry> everything = all_processes();
        std::map<pid_t, pid_t> parents;
        for (const ProcessEntry& entry : everything) {
            parents[entry.pid] = entry.parent;
        }
        for (const ProcessEntry& entry : everything) {
            if (entry.state == 'Z') {
                continue;
            }
            if (daemon_ && descends_from(entry, daemon_->pid(), parents)) {
                note(entry);
                found.under_daemon.push_back(entry);
            } else if (proc_link(entry.pid, "exe") == copy_) {
                note(entry);
                found.programs_outside.push_back(entry);
            }
        }
        return found;
    }

    // The programs the daemon runs now.
    std::vector<ProcessEntry> programs() {
        std::vector<ProcessEntry> found;
        for (const ProcessEntry& entry : census().under_daemon) {
            if (entry.name == "wirescape") {
                found.push_back(entry);
            }
        }
        return found;
    }

    // What is left of wirescape: under the daemon, or anywhere, run from the copy.
    std::vector<ProcessEntry> left_behind() {
        const Census now = census();
        std::vector<ProcessEntry> left = now.programs_outside;
        for (const ProcessEntry& entry : now.under_daemon) {
            if (entry.name == "wirescape") {
                left.push_back(entry);
            }
        }
        return left;
    }

    // The one program running, once it is the one the entry runs; empty if it never came.
    std::optional<ProcessEntry> program_of(const Entry& entry) {
        std::vector<std::string> expected = {program_name()};
        expected.insert(expected.end(), entry.arguments.begin(), entry.arguments.end());
        std::optional<ProcessEntry> found;
        std::string seen;
        eventually(
            [&] {
                const std::vector<ProcessEntry> running = programs();
                seen.clear();
                for (const ProcessEntry& program : running) {
                    seen += "  " + joined(proc_strings(program.pid, "cmdline")) + "\n";
                }
                if (running.size() == 1 && proc_strings(running[0].pid, "cmdline") == expected) {
                    found = running[0];
                }
                return found.has_value();
            },
            daemon_limit);
        EXPECT_TRUE(found) << "not running: " << joined(expected) << "\nrunning:\n"
                           << seen << log();
        return found;
    }

    // The program is the copy, run where the daemon works, in a window of the daemon's that
    // covers the screen, and shows the picture its headless run shows.
    void expect_drawing(const ProcessEntry& program, const Entry& entry) {
        EXPECT_EQ(proc_link(program.pid, "exe"), copy_) << "not the copy on the daemon's PATH";
        EXPECT_EQ(proc_link(program.pid, "cwd"), work_);
        const XWindow window = window_of(program);
        ASSERT_NE(window, 0u) << "no XSCREENSAVER_WINDOW in its environment";
        Screenshot shot;
        const bool drawn = eventually(
            [&] {
                shot = client_->capture(window);
                return shot.width > 0 && bounds_of(shot, lit).width > 0;
            },
            10s);
        ASSERT_TRUE(drawn) << "nothing drawn in " << hexadecimal(window) << "\n" << log();
        EXPECT_EQ(shot.width, screen_width);
        EXPECT_EQ(shot.height, screen_height);
        if (!entry.still_picture.empty()) {
            const Screenshot snapshot = headless_snapshot(entry.still_picture, folder_);
            expect_picture_in(Area{0, 0, screen_width, screen_height}, shot, snapshot,
                              joined(entry.arguments));
        }
    }

    // The window the daemon gave the program to draw in.
    static XWindow window_of(const ProcessEntry& program) {
        for (const std::string& variable : proc_strings(program.pid, "environ")) {
            if (variable.rfind("XSCREENSAVER_WINDOW=", 0) == 0) {
                return std::strtoul(variable.c_str() + 20, nullptr, 0);
            }
        }
        return 0;
    }

    // The core files in the daemon's working folder, one a line.
    std::string core_files() const {
        std::string found;
        std::error_code error;
        for (const fs::directory_entry& item : fs::directory_iterator(work_, error)) {
            if (item.path().filename().string().rfind("core", 0) == 0) {
                found += item.path().string() + "\n";
            }
        }
        return found;
    }

    // The daemon's own account of what it did (it runs with --verbose).
    std::string log() const { return daemon_ ? daemon_->error() : ""; }

    // A command run as the user, where the daemon works, with only these variables and with
    // core files let through.
    Launch as_user(const std::vector<std::string>& words,
                   const std::vector<std::string>& environment) const {
        Launch launch;
        launch.program = "prlimit";
        launch.arguments = {"--core=unlimited",
                            "--",
                            "setpriv",
                            "--reuid=" + std::to_string(user_id_),
                            "--regid=" + std::to_string(group_id_),
                            "--clear-groups"};
        launch.arguments.insert(launch.arguments.end(), words.begin(), words.end());
        launch.environment = environment;
        launch.environment.push_back("HOME=" + home_);
        launch.clean_environment = true;
        launch.folder = work_;
        return launch;
    }
    std::string work_;

  private:
    // The daemon's tools and the user it runs as; the test is skipped where either is missing
    // or the user cannot be switched to.
    void find_user() {
        for (const char* tool : {"xscreensaver", "xscreensaver-command", "setpriv", "prlimit"}) {
            Launch probe;
            probe.program = "/bin/sh";
            probe.arguments = {"-c", std::string("command -v ") + tool};
            if (run(probe).ending.shell_status() != 0) {
                GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh installs it)";
            }
        }
        const passwd* user = getpwnam("nobody");
        if (user == nullptr) {
            GTEST_SKIP() << "there is no user nobody to run the daemon as";
        }
        user_id_ = user->pw_uid;
        group_id_ = user->pw_gid;
        const ProcessRun switched = run(as_user({"true"}, {}));
        if (switched.ending.shell_status() != 0) {
            GTEST_SKIP() << "cannot run processes as nobody (the daemon runs no programs for "
                            "root): "
                         << switched.error;
        }
    }

    // The user's home with its settings, the program's copy on a folder of the PATH, and a
    // working folder the user may write in, where a core file would land.
    void make_home() {
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        home_ = folder_ + "/home";
        work_ = folder_ + "/work";
        const std::string programs = folder_ + "/bin";
        copy_ = programs + "/wirescape";
        for (const std::string& made : {home_, work_, programs}) {
            fs::create_directory(made);
        }
        fs::copy_file(WIRESCAPE_BINARY, copy_);
        fs::permissions(copy_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        std::ofstream settings(home_ + "/.xscreensaver");
        // Never on its own during the test, no fading, no lock, no splash; the first entry
        // when activated.
        settings << "timeout: 0:30:00\ncycle: 0\nlock: False\nfade: False\nunfade: False\n"
                    "splash: False\ndpmsEnabled: False\nmode: one\nselected: 0\n"
                    "programs: \\\n";
        for (const Entry& entry : entries) {
            settings << "  " << entry.label << program_name() << " " << joined(entry.arguments)
                     << " \\n\\\n";
        }
        settings << "\n";
        settings.close();
        for (const std::string& owned : {home_, work_, home_ + "/.xscreensaver"}) {
            EXPECT_EQ(chown(owned.c_str(), user_id_, group_id_), 0) << owned;
        }
        paths_ = "PATH=" + programs + ":/usr/bin:/bin";
    }

    // The name the entries run the program by: the plain name, found on the PATH as users
    // have it, unless an installed package's link in the daemon's own folder, which it puts
    // first on the PATH, would be found instead.
    std::string program_name() const {
        return fs::exists("/usr/libexec/xscreensaver/wirescape") ? copy_ : "wirescape";
    }

    // The sanitizers' settings as the tests have them, with a copy of a suppressions file where
    // the user can read it: the source tree may lie in a folder closed to other users.
    std::vector<std::string> sanitizer_settings() const {
        std::vector<std::string> settings;
        for (std::string variable : base_environment()) {
            if (variable.rfind("PATH=", 0) == 0) {
                continue;
            }
            const std::string key = "suppressions=";
            if (const size_t at = variable.find(key); at != std::string::npos) {
                const size_t start = at + key.size();
                const size_t end = std::min(variable.find(':', start), variable.size());
                const std::string copy =
                    folder_ + "/" + variable.substr(0, variable.find('=')) + "-suppressions.txt";
                std::error_code error;
                fs::copy_file(variable.substr(start, end - start), copy, error);
                fs::permissions(
                    copy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    error);
                variable.replace(start, end - start, copy);
            }
            settings.push_back(variable);
        }
        return settings;
    }

    void start_daemon() {
        std::vector<std::string> environment = sanitizer_settings();
        environment.push_back("DISPLAY=" + server_->display());
        environment.push_back(paths_);
        daemon_ = std::make_unique<Process>(
            as_user({"xscreensaver", "--no-splash", "--verbose"}, environment));
        ASSERT_TRUE(eventually([&] { return command({"-time"}); }, daemon_limit))
            << "the daemon did not answer\n"
            << log();
    }

    // Ends the daemon as its session would, then whatever it started and left.
    void stop_daemon() {
        if (daemon_) {
            census();
            daemon_->signal(SIGTERM);
            daemon_->wait(3s);
            daemon_.reset();
        }
        auto still_running = [&] {
            std::vector<ProcessEntry> running;
            for (const ProcessEntry& entry : noted_) {
                if (alive(entry)) {
                    running.push_back(entry);
                }
            }
            return running;
        };
        eventually([&] { return still_running().empty(); }, 3s);
        for (const ProcessEntry& entry : still_running()) {
            kill(entry.pid, SIGKILL);
        }
        noted_.clear();
    }

    void note(const ProcessEntry& entry) {
        for (const ProcessEntry& known : noted_) {
            if (known.pid == entry.pid && known.start_ticks == entry.start_ticks) {
                return;
            }
        }
        noted_.push_back(entry);
    }

    uid_t user_id_ = 0;
    gid_t group_id_ = 0;
    std::string home_, copy_, paths_;
    std::unique_ptr<Process> daemon_;
    // Every process seen under the daemon, and every copy of the program seen anywhere: what
    // the test may end, and nothing else.
    std::vector<ProcessEntry> noted_;
};

TEST_F(ScreenSaverDaemon, ActivateSelectAndDeactivateRunEachEntryInTheDaemonsWindow) {
    ASSERT_TRUE(command({"-activate"})) << log();
    std::optional<ProcessEntry> running = program_of(entries[0]);
    ASSERT_TRUE(running);
    expect_drawing(*running, entries[0]);
    for (int number = 2; number <= 3; ++number) {
        SCOPED_TRACE("-select " + std::to_string(number));
        const ProcessEntry old = *running;
        ASSERT_TRUE(command({"-select", std::to_string(number)})) << log();
        running = program_of(entries[number - 1]);
        ASSERT_TRUE(running);
        EXPECT_TRUE(eventually([&] { return !alive(old); }, daemon_limit))
            << "the entry before runs on";
        expect_drawing(*running, entries[number - 1]);
    }
    ASSERT_TRUE(command({"-deactivate"})) << log();
    EXPECT_TRUE(eventually([&] { return left_behind().empty(); }, daemon_limit))
        << left_behind().size() << " left after -deactivate\n"
        << log();
}

// The daemon's graphics process killed, as a crash would end it, while it runs an entry's program
// (by the entry's number). One daemon a case: a killed graphics process is started again at once
// or, now and then, some ten seconds later, and a command sent meanwhile may go unanswered.
class KilledGraphicsProcess : public ScreenSaverDaemon, public testing::WithParamInterface<int> {
  protected:
    // The entry's program, once it draws and its graphics process has been killed; empty (and
    // the test fails) if that could not be done.
    std::optional<ProcessEntry> kill_graphics_process() {
        const Entry& entry = entries[GetParam() - 1];
        std::optional<ProcessEntry> program;
        if (!command({"-select", std::to_string(GetParam())})) {
            ADD_FAILURE() << "-select was not taken\n" << log();
        } else if ((program = program_of(entry))) {
            expect_drawing(*program, entry);
            const std::optional<ProcessEntry> graphics = process_entry(program->parent);
            if (!graphics ||
                proc_link(graphics->pid, "exe") != "/usr/libexec/xscreensaver/xscreensaver-gfx" ||
                kill(graphics->pid, SIGKILL) != 0) {
                ADD_FAILURE() << "the program's parent is not the daemon's graphics process\n"
                              << log();
                program.reset();
            }
        }
        return program;
    }
};

TEST_P(KilledGraphicsProcess, LeavesNoProgramBehind) {
    const std::optional<ProcessEntry> program = kill_graphics_process();
    ASSERT_TRUE(program);
    // Its window went with the killed process, and it ends by itself, wherever it was left.
    EXPECT_TRUE(eventually([&] { return !alive(*program); }, 2s))
        << "still running 2 s after its window went\n"
        << log();
    for (const ProcessEntry& left : census().programs_outside) {
        ADD_FAILURE() << "pid " << left.pid
                      << " runs outside the daemon: " << joined(proc_strings(left.pid, "cmdline"));
    }
}

// The program a killed graphics process leaves ends as a closed window does: the X errors on
// what SDL made for the window (the GC it draws through, let go of at the end) are the window's
// own once it has gone, not the X library's "X Error of failed request: BadGC" and status 1.
TEST_P(KilledGraphicsProcess, LeavesAProgramThatEndsAsAClosedWindowDoes) {
    // The programs left without a parent come to the test, which can then see how they ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const size_t logged = log().size();
    const std::optional<ProcessEntry> program = kill_graphics_process();
    ASSERT_TRUE(program);
    int status = -1;
    ASSERT_TRUE(
        eventually([&] { return waitpid(program->pid, &status, WNOHANG) == program->pid; }, 2s))
        << log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(log().find("X Error", logged), std::string::npos) << log().substr(logged);
}

INSTANTIATE_TEST_SUITE_P(ScreenSaverDaemon, KilledGraphicsProcess,
                         testing::Values(scenes_entry, adjustment_screen_entry),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == scenes_entry ? "InTheScenes"
                                                               : "OnTheAdjustmentScreen";
                         });

TEST_F(ScreenSaverDaemon, AQuitSignalEndsTheProgramWithoutACoreFile) {
    // The working folder takes core files: a shell that kills itself there leaves one.
    ASSERT_EQ(run(as_user({"/bin/sh", "-c", "kill -SEGV $$"}, {})).ending.signal, SIGSEGV);
    if (core_files().empty()) {
        GTEST_SKIP() << "core files do not land in the working folder here (see "
                        "/proc/sys/kernel/core_pattern), so none could be found";
    }
    for (const fs::directory_entry& item : fs::directory_iterator(work_)) {
        fs::remove(item.path());
    }

    ASSERT_TRUE(command({"-select", std::to_string(scenes_entry)})) << log();
    const std::optional<ProcessEntry> program = program_of(entries[scenes_entry - 1]);
    ASSERT_TRUE(program);
    expect_drawing(*program, entries[scenes_entry - 1]);
    ASSERT_EQ(kill(program->pid, SIGQUIT), 0);
    // Ended by the signal itself, as the daemon saw it, and without a core.
    const std::string ending =
        "child pid " + std::to_string(program->pid) + " (wirescape) unexpectedly terminated";
    ASSERT_TRUE(eventually([&] { return log().find(ending) != std::string::npos; }, daemon_limit))
        << log();
    const std::string daemon_log = log();
    const size_t at = daemon_log.find(ending);
    const std::string line = daemon_log.substr(at, daemon_log.find('\n', at) - at);
    EXPECT_NE(line.find("with SIGQUIT"), std::string::npos) << line;
    EXPECT_EQ(core_files(), "");
}

}  // namespace
