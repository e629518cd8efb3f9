// The real binary on the terminal front-end, in a tmux pane of its own: what a user sees in a
// text terminal, and that every way out leaves the terminal as it was.
//
// Each test starts its own tmux server (a socket of its own, no configuration file) with one
// 160 x 50 pane that runs a small shell script: it saves `stty -g`, runs wirescape, and saves
// the exit status and `stty -g` again. The server goes when the test does, pass or fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/run_program.h"

namespace {

using namespace std::chrono_literals;

std::string shell_quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// Runs a shell command without a terminal or standard input; its standard output.
std::string output_of(const std::string& command) {
    test_support::Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", command};
    return test_support::run(launch).output;
}

std::string file_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) {
        text.pop_back();
    }
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string{} : text.substr(start);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Braille characters (U+2800 to U+28FF: E2 A0..A3 xx in UTF-8) on a captured screen.
int braille_cells(const std::string& screen) {
    int count = 0;
    for (size_t i = 0; i + 2 < screen.size(); ++i) {
        unsigned char lead = static_cast<unsigned char>(screen[i]);
        unsigned char next = static_cast<unsigned char>(screen[i + 1]);
        if (lead == 0xE2 && next >= 0xA0 && next <= 0xA3) {
            ++count;
            i += 2;
        }
    }
    return count;
}

// The widest line of a captured screen, in characters (columns).
size_t widest_line(const std::string& screen) {
    size_t widest = 0;
    for (const std::string& line : lines_of(screen)) {
        size_t columns = 0;
        for (unsigned char c : line) {
            columns += (c & 0xC0) != 0x80 ? 1 : 0;
        }
        widest = std::max(widest, columns);
    }
    return widest;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// Characters other than blanks on a captured screen.
int lit_cells(const std::string& screen) {
    int count = 0;
    for (unsigned char c : screen) {
        count += c != ' ' && c != '\n' && (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// One tmux server with one pane that runs wirescape on the terminal front-end, in a locale
// whose character set the program reads to choose its cells.
class TmuxPane {
  public:
    explicit TmuxPane(const std::string& arguments, int columns = 160, int rows = 50,
                      const std::string& locale = "C.UTF-8")
        : folder_(test_support::temporary_folder()) {
        static int sessions = 0;
        socket_ =
            "wirescape-terminal-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
        // tmux-256color is the entry of the terminal tmux is; a core dump has no place here.
        std::string script = "cd " + shell_quoted(folder_) +
                             " || exit; ulimit -c 0; stty -g > before; LC_ALL=" + locale +
                             " TERM=tmux-256color sh -c 'echo $$ > pid.new && mv pid.new pid && "
                             "exec \"$0\" \"$@\"' " +
                             shell_quoted(WIRESCAPE_BINARY) + " --display=terminal --fps=30 " +
                             arguments +
                             " 2> stderr; echo $? > status.new; stty -g > after; "
                             "mv status.new status; exec sleep 600";
        tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
             " -s main " + shell_quoted(script));
    }

    ~TmuxPane() {
        tmux("kill-server");
        // tmux may leave its socket behind; it is of no use to anyone now.
        const char* folder = std::getenv("TMUX_TMPDIR");
        std::string socket_path =
            std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tmux-" +
            std::to_string(getuid()) + "/" + socket_;
        unlink(socket_path.c_str());
        std::filesystem::remove_all(folder_);
    }

    std::string tmux(const std::string& command) const {
        return output_of("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + command);
    }
    std::string screen() const { return tmux("capture-pane -p -t main"); }
    void keys(const std::string& keys) const { tmux("send-keys -t main " + keys); }
    bool alternate_screen() const {
        return trimmed(tmux("display -p -t main '#{alternate_on}'")) == "1";
    }
    std::string pane_modes() const {
        return trimmed(
            output_of("stty -g -F " + trimmed(tmux("display -p -t main '#{pane_tty}'"))));
    }

    pid_t pid() const {
        std::string text;
        eventually([&] { return !(text = file_text(folder_ + "/pid")).empty(); });
        return static_cast<pid_t>(std::atoi(text.c_str()));
    }
    // The exit status once the program has ended, or -1.
    int status() const {
        std::string text = file_text(folder_ + "/status");
        return text.empty() ? -1 : std::atoi(text.c_str());
    }
    int wait_for_status() const {
        eventually([&] { return status() >= 0; });
        return status();
    }
    std::string modes_before() const { return trimmed(file_text(folder_ + "/before")); }
    std::string modes_after() const { return trimmed(file_text(folder_ + "/after")); }
    std::string error_output() const { return file_text(folder_ + "/stderr"); }

    // The picture is up: the alternate screen, and lines drawn in braille.
    bool showing_scenes() const { return alternate_screen() && braille_cells(screen()) > 20; }

  private:
    std::string folder_;
    std::string socket_;
};

bool tmux_present() {
    test_support::Launch launch;
    launch.program = "tmux";
    launch.arguments = {"-V"};
    return test_support::run(launch).ending.shell_status() == 0;
}

class TerminalRun : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmux_present()) << "tmux is needed for these tests (tools/install-deps.sh)";
    }
};

// The terminal is left as it was: the same modes and the main screen back.
void expect_terminal_restored(const TmuxPane& pane) {
    EXPECT_FALSE(pane.modes_before().empty());
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
    EXPECT_FALSE(pane.alternate_screen());
    EXPECT_EQ(braille_cells(pane.screen()), 0) << pane.screen();
}

TEST_F(TerminalRun, BrailleLinesAppearAndAKeyEndsTheRunWithStatusZero) {
    TmuxPane pane("");
    ASSERT_TRUE(eventually([&] { return pane.showing_scenes(); })) << pane.screen();
    // Nothing written outside the centred 4:3 area of 133 x 50 cells.
    EXPECT_LE(widest_line(pane.screen()), 13u + 133u);
    pane.keys("x");
    EXPECT_EQ(pane.wait_for_status(), 0) << pane.error_output();
    expect_terminal_restored(pane);
    EXPECT_EQ(pane.error_output(), "");
}

TEST_F(TerminalRun, ATerminalWhoseLocaleIsNotUtf8GetsPlainAscii) {
    TmuxPane pane("", 160, 50, "C");
    ASSERT_TRUE(eventually([&] {
        return pane.alternate_screen() && lit_cells(pane.screen()) > 20;
    })) << pane.screen();
    const std::string screen = pane.screen();
    for (unsigned char c : screen) {
        ASSERT_LT(c, 0x80) << screen;
    }
    EXPECT_LE(widest_line(screen), 13u + 133u);
    pane.keys("x");
    EXPECT_EQ(pane.wait_for_status(), 0) << pane.error_output();
    expect_terminal_restored(pane);
}

TEST_F(TerminalRun, TheAdjustmentScreenReadsAsTextAndFollowsTheArrows) {
    TmuxPane pane("/S");
    const std::vector<std::string> expected = {
        "Width adjust /W100  Use left arrow to increase, right arrow to decrease",
        "Depth adjust /D4    Use up arrow to increase, down arrow to decrease",
        "Press END key when done with adjustments"};
    auto text_lines = [&] {
        std::vector<std::string> found;
        for (const std::string& line : lines_of(pane.screen())) {
            std::string text = trimmed(line);
            if (!text.empty() && braille_cells(text) == 0) {
                found.push_back(text);
            }
        }
        return found;
    };
    ASSERT_TRUE(eventually([&] { return text_lines() == expected; }))
        << testing::PrintToString(text_lines());
    EXPECT_GT(braille_cells(pane.screen()), 20);  // the cube

    // Any other key rings the bell; the newline the program writes after it must not
    // scroll the picture.
    auto row_of_width_line = [&] {
        auto lines = lines_of(pane.screen());
        for (size_t row = 0; row < lines.size(); ++row) {
            if (lines[row].find("Width adjust") != std::string::npos) {
                return static_cast<int>(row);
            }
        }
        return -1;
    };
    const int width_row = row_of_width_line();
    pane.keys("a");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(row_of_width_line(), width_row);
    EXPECT_EQ(text_lines(), expected);

    pane.keys("Right");
    const std::string narrower =
        "Width adjust /W99   Use left arrow to increase, right arrow to decrease";
    ASSERT_TRUE(eventually([&] {
        auto lines = text_lines();
        return !lines.empty() && lines[0] == narrower;
    })) << testing::PrintToString(text_lines());
    EXPECT_NE(pane.screen().find("/W99 "), std::string::npos);

    // End leaves the adjustment screen: its text goes and the scenes begin.
    pane.keys("End");
    ASSERT_TRUE(eventually([&] { return text_lines().empty() && pane.showing_scenes(); }))
        << pane.screen();
    EXPECT_EQ(pane.status(), -1);
    pane.keys("Enter");
    EXPECT_EQ(pane.wait_for_status(), 0);
    expect_terminal_restored(pane);
}

// Below the retrace's rate, a picture can be held back while the program waits for a key;
// it still goes out once it is due, with no key or retrace to bring it.
TEST_F(TerminalRun, APictureHeldBackForTheTerminalsRateComesWhileTheProgramWaitsForAKey) {
    TmuxPane pane("--terminal-fps=1 /S");
    auto shows = [&](const std::string& text) {
        return pane.screen().find(text) != std::string::npos;
    };
    ASSERT_TRUE(eventually([&] { return shows("Width adjust /W100 "); })) << pane.screen();
    pane.keys("Right");
    EXPECT_TRUE(eventually([&] { return shows("Width adjust /W99 "); }, 5s)) << pane.screen();
    pane.keys("End");
    ASSERT_TRUE(eventually([&] { return !shows("Width adjust") && pane.showing_scenes(); }))
        << pane.screen();
    pane.keys("q");
    EXPECT_EQ(pane.wait_for_status(), 0) << pane.error_output();
    expect_terminal_restored(pane);
}

struct WayOut {
    const char* name;
    const char* arguments;
    const char* keys;  // typed, or nullptr
    int signal;        // sent from outside, or 0
    int status;
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

class TerminalWayOut : public testing::TestWithParam<WayOut> {
  protected:
    void SetUp() override { ASSERT_TRUE(tmux_present()); }
};

TEST_P(TerminalWayOut, RestoresTheTerminalAndEndsWithTheRightStatus) {
    const WayOut& way = GetParam();
    TmuxPane pane(way.arguments);
    if (way.status != 1) {
        ASSERT_TRUE(eventually([&] { return pane.showing_scenes(); })) << pane.screen();
    }
    if (way.keys != nullptr) {
        pane.keys(way.keys);
    }
    if (way.signal != 0) {
        ASSERT_EQ(kill(pane.pid(), way.signal), 0);
    }
    EXPECT_EQ(pane.wait_for_status(), way.status) << pane.error_output();
    expect_terminal_restored(pane);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TerminalWayOut,
                         testing::Values(WayOut{"a_key", "", "q", 0, 0},
                                         // Raw mode makes Ctrl+C a key like any other.
                                         WayOut{"ctrl_c_typed", "", "C-c", 0, 0},
                                         WayOut{"start_up_message", "/X", nullptr, 0, 1},
                                         WayOut{"sigint", "", nullptr, SIGINT, 128 + SIGINT},
                                         WayOut{"sigterm", "", nullptr, SIGTERM, 128 + SIGTERM},
                                         WayOut{"sighup", "", nullptr, SIGHUP, 128 + SIGHUP},
                                         WayOut{"sigquit", "", nullptr, SIGQUIT, 128 + SIGQUIT},
                                         // A fault restores the terminal and then ends the process
                                         // as the fault would, so the shell sees the signal.
                                         WayOut{"sigsegv", "", nullptr, SIGSEGV, 128 + SIGSEGV},
                                         WayOut{"sigabrt", "", nullptr, SIGABRT, 128 + SIGABRT},
                                         WayOut{"sigbus", "", nullptr, SIGBUS, 128 + SIGBUS},
                                         WayOut{"sigfpe", "", nullptr, SIGFPE, 128 + SIGFPE}),
                         [](const testing::TestParamInfo<WayOut>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TerminalRun, AStartUpMessageIsOneLineOnTheUntouchedTerminal) {
    TmuxPane pane("/X");
    EXPECT_EQ(pane.wait_for_status(), 1);
    EXPECT_NE(pane.error_output().find("Valid switches are /S, /T, /W, and /D"), std::string::npos)
        << pane.error_output();
    expect_terminal_restored(pane);
}

TEST_F(TerminalRun, AStopFromOutsideGivesTheTerminalBackAndContinueRepaints) {
    TmuxPane pane("");
    ASSERT_TRUE(eventually([&] { return pane.showing_scenes(); })) << pane.screen();
    const pid_t pid = pane.pid();
    const std::string modes = pane.modes_before();
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    auto stopped = [&] {
        std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
    };
    ASSERT_TRUE(eventually(stopped));
    EXPECT_TRUE(eventually([&] { return !pane.alternate_screen(); }));
    EXPECT_EQ(pane.pane_modes(), modes);

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(eventually([&] { return pane.showing_scenes(); })) << pane.screen();
    EXPECT_NE(pane.pane_modes(), modes);  // raw again
    pane.keys("z");
    EXPECT_EQ(pane.wait_for_status(), 0);
    expect_terminal_restored(pane);
}

TEST_F(TerminalRun, AResizeRefitsThePictureDownToOneCell) {
    TmuxPane pane("");
    ASSERT_TRUE(eventually([&] { return pane.showing_scenes(); })) << pane.screen();

    pane.tmux("resize-window -t main -x 100 -y 30");
    // 30 rows hold 80 x 30 cells of 4:3, from column 10.
    ASSERT_TRUE(eventually([&] {
        std::string screen = pane.screen();
        return lines_of(screen).size() <= 30 && widest_line(screen) <= 90 &&
               braille_cells(screen) > 20;
    })) << pane.screen();

    pane.tmux("resize-window -t main -x 1 -y 1");
    ASSERT_TRUE(eventually(
        [&] { return trimmed(pane.tmux("display -p -t main '#{pane_width}'")) == "1"; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(pane.status(), -1) << "the program ended at 1 x 1: " << pane.error_output();

    pane.tmux("resize-window -t main -x 160 -y 50");
    ASSERT_TRUE(eventually([&] {
        std::string screen = pane.screen();
        return widest_line(screen) > 90 && widest_line(screen) <= 146 && braille_cells(screen) > 20;
    })) << pane.screen();
    pane.keys("q");
    EXPECT_EQ(pane.wait_for_status(), 0) << pane.error_output();
    expect_terminal_restored(pane);
}

TEST(TerminalDisplay, WithoutATerminalOnStandardOutputItSaysSoAndEndsWithStatusTwo) {
    auto run = test_support::run_program({"--display=terminal"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, "wirescape: --display=terminal needs a terminal on standard output\n");
    EXPECT_EQ(run.output, "");
}

}  // namespace
