// The real binary, run headless: what a user or a script sees of a whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/run_program.h"

namespace {

using test_support::read_lines;
using test_support::run_program;

std::vector<std::string> headless(std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--display=headless", "--seed=7", "--time=12:00:00"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

bool starts_with(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

class HeadlessRun : public ::testing::Test {
  protected:
    std::string folder = test_support::temporary_folder();
    std::string trace = folder + "/trace.txt";
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(HeadlessRun, TheFirstPassOnVgaBlackensEntriesFifteenDownToOne) {
    auto run = run_program(headless({"--seconds=2", "--trace=" + trace}));
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, "");
    std::vector<std::string> lines = read_lines(trace);
    auto white = std::find(lines.begin(), lines.end(), "set_palette_colour 1 0x003F3F3F");
    auto first = std::find(white, lines.end(), "set_palette_colour 15 0x00000000");
    ASSERT_LT(first + 15, lines.end());
    // Nothing but the text colour between the set-up's white and the blackening.
    EXPECT_LE(first - white, 2);
    std::vector<std::string> blackening(first, first + 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(blackening[i], "set_palette_colour " + std::to_string(15 - i) + " 0x00000000");
    }
    EXPECT_EQ(lines.front(), "query_display_config -> 0 0 80 25 16 0 8 3 16 16 256");
    EXPECT_EQ(lines[1], "select_video_mode 18");
    EXPECT_EQ(lines.back(), "select_video_mode -1");
}

TEST_F(HeadlessRun, OnCgaNoPaletteEntryChangesAfterSetUp) {
    auto run = run_program(headless({"--adapter=cga", "--seconds=60", "/T5", "--trace=" + trace}));
    ASSERT_EQ(run.status, 0) << run.error;
    std::vector<std::string> lines = read_lines(trace);
    EXPECT_EQ(lines[1], "select_video_mode 6");
    long palette_changes = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return starts_with(line, "set_palette_colour");
    });
    EXPECT_EQ(palette_changes, 1);  // the display set-up's white for entry 1
}

TEST_F(HeadlessRun, FiveSecondScenesOverTwoMinutes) {
    auto run = run_program(headless({"/T5", "--seconds=120", "--trace=" + trace}));
    ASSERT_EQ(run.status, 0) << run.error;
    std::vector<std::string> lines = read_lines(trace);
    // Every pass begins by blackening the ended scene's entries, the last of them entry 1; no
    // effect ever makes entry 1 black.
    long passes = std::count(lines.begin(), lines.end(), "set_palette_colour 1 0x00000000");
    // /T5 is 90 ticks, and a scene ends in the first frame past them: 91 ticks (5 s) or one
    // tick less when the scene started late in a tick. 120 s of ticks make 24 or 25 scenes.
    EXPECT_GE(passes, 24);
    EXPECT_LE(passes, 25);
    long frames = std::count(lines.begin(), lines.end(), "key_waiting -> 0");
    // One frame a retrace: the 7200th found the key that --seconds pressed, and the key drain's
    // last look found the keyboard empty.
    EXPECT_EQ(frames, 120 * 60);
}

TEST_F(HeadlessRun, TheSameSeedAndTimeGiveTheSameRun) {
    std::string again = folder + "/again.txt";
    auto first = run_program(headless({"--seconds=40", "/T5", "--trace=" + trace}));
    auto second = run_program(headless({"--seconds=40", "/T5", "--trace=" + again}));
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    std::string a = test_support::read_file(trace), b = test_support::read_file(again);
    EXPECT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == b);
}

TEST_F(HeadlessRun, ASnapshotIsAFourByThreePng) {
    for (const char* adapter : {"vga", "ega", "cga"}) {
        std::string snapshot = folder + "/" + adapter + ".png";
        auto run = run_program(headless(
            {"--seconds=3", std::string("--adapter=") + adapter, "--snapshot=" + snapshot}));
        ASSERT_EQ(run.status, 0) << run.error;
        test_support::RgbImage image;
        std::string error;
        ASSERT_TRUE(test_support::read_png_rgb(snapshot, image, error)) << error;
        EXPECT_EQ(image.width, 640u);
        EXPECT_EQ(image.height, 480u);
        // A turning scene has lit some pixels.
        EXPECT_NE(std::count(image.rgb.begin(), image.rgb.end(), 0),
                  static_cast<long>(image.rgb.size()))
            << adapter;
    }
}

TEST_F(HeadlessRun, KeysFromStandardInputDriveTheAdjustmentScreen) {
    auto run =
        run_program(headless({"/S", "--seconds=2", "--trace=" + trace}), "\x1b[C\x1b[Ax\x1b[F");
    ASSERT_EQ(run.status, 0) << run.error;
    // The "x" rang the bell.
    EXPECT_EQ(run.output, "\a\n");
    std::vector<std::string> lines = read_lines(trace);
    auto written = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), "write_text \"" + text + "\"") != lines.end();
    };
    EXPECT_TRUE(written("Width adjust /W99   Use left arrow to increase, right arrow to decrease"));
    EXPECT_TRUE(written("Depth adjust /D5    Use up arrow to increase, down arrow to decrease"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "read_key_code -> 0x4F00"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "clear_display 0"), lines.end());
}

TEST_F(HeadlessRun, InputThatEndsWhileAKeyIsAwaitedEndsTheRun) {
    auto run = run_program(headless({"/S", "--trace=" + trace}), "\x1b[C");
    EXPECT_EQ(run.status, 0) << run.error;
    std::vector<std::string> lines = read_lines(trace);
    ASSERT_GE(lines.size(), 2u);
    // The one key was read; the wait for the next found the input ended.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "read_key_code -> 0x4D00"), 1);
    // No scene began: the clock was never read.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return starts_with(line, "read_clock"); }),
        0);
    EXPECT_EQ(lines.back(), "select_video_mode -1");
}

TEST_F(HeadlessRun, TheVirtualClockGoesBackToZeroAtMidnightAndRunsOn) {
    auto run = run_program(
        {"--display=headless", "--seed=7", "--time=23:59:58", "--seconds=5", "--trace=" + trace});
    ASSERT_EQ(run.status, 0) << run.error;
    std::vector<long> counts;
    const std::string prefix = "read_clock_ticks -> ";
    for (const std::string& line : read_lines(trace)) {
        if (starts_with(line, prefix)) {
            counts.push_back(std::stol(line.substr(prefix.size())));
        }
    }
    ASSERT_GT(counts.size(), 200u);
    // 23:59:58 is count 1573003; the last count of the day is 1573039.
    EXPECT_GE(counts.front(), 1573003);
    auto wrap = std::adjacent_find(counts.begin(), counts.end(),
                                   [](long before, long after) { return after < before; });
    ASSERT_NE(wrap, counts.end()) << "the count never went back to 0";
    EXPECT_GE(*wrap, 1573038);
    EXPECT_LE(*wrap, 1573039);
    EXPECT_LE(*(wrap + 1), 2);
    // Once only, and on from there: 3 seconds after midnight is count 54.
    EXPECT_TRUE(std::is_sorted(counts.begin(), wrap + 1));
    EXPECT_TRUE(std::is_sorted(wrap + 1, counts.end()));
    EXPECT_GE(counts.back(), 53);
    EXPECT_LE(counts.back(), 55);
}

TEST(HeadlessStartUp, MessagesGoToStandardErrorExactly) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {{"--display=headless", "--adapter=mono"},
              1,
              "A CGA, EGA, or VGA is required to run this program"},
             {{"--display=headless", "/T4"}, 1, " /T4\n   ^ Valid range is 5 thru 120"},
             {{"--display=headless", "T10"}, 1, " T10\n ^ A '/' was expected"},
             {{"--display=headless", "--fps=5"},
              2,
              "wirescape: option '--fps' does not take '5': expected N\n"},
             {{"--display=headless", "--snapshot=/nonexistent/folder/x.png"},
              2,
              "wirescape: cannot create snapshot file '/nonexistent/folder/x.png': No such file "
              "or directory\n"},
         }) {
        auto run = run_program(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.back();
        EXPECT_EQ(run.error, c.error) << c.arguments.back();
        EXPECT_EQ(run.output, "") << c.arguments.back();
    }
}

TEST(HeadlessStartUp, WithNoDisplayAtAllTheMonitorIsMonochrome) {
    // No desktop, no terminal on standard input or output: nothing can show the picture.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto run = run_program({"--display=auto"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "A CGA, EGA, or VGA is required to run this program");
}

TEST(HeadlessStartUp, HelpAndVersion) {
    auto help = run_program({"--help"});
    EXPECT_EQ(help.status, 0);
    // The displays this build has.
    const std::string displays = std::string("--display=auto") +
                                 (WIRESCAPE_WITH_WINDOW ? "|window|fullscreen" : "") +
                                 (WIRESCAPE_WITH_TERMINAL ? "|terminal" : "") + "|headless";
    EXPECT_NE(help.output.find(displays), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("/S"), std::string::npos);
    auto version = run_program({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("wirescape ", 0), 0u);
}

TEST(HeadlessSignals, TerminationRestoresAndReportsTheSignal) {
    // A run long enough to be in the middle of its scenes when the signal comes.
    auto run = run_program(headless({"--fps=10", "--seconds=100000"}), "", SIGTERM, 300);
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.output, "");
}

}  // namespace

namespace {

// A build made without a front-end answers for it in one line, status 2; and it links none of
// that front-end's libraries.
TEST(ReducedBuild, SaysWhatItWasBuiltWithoutAndLinksNoneOfIt) {
    if (WIRESCAPE_WITH_WINDOW && WIRESCAPE_WITH_TERMINAL) {
        GTEST_SKIP() << "this build has every front-end";
    }
    const char* missing = WIRESCAPE_WITH_WINDOW ? "--display=terminal" : "--display=window";
    auto run = run_program({missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, std::string("wirescape: ") + missing +
                             ": this wirescape was built without the " + (missing + 10) +
                             " display (" + (WIRESCAPE_WITH_WINDOW ? "terminfo" : "SDL2") + ")\n");
    FILE* libraries = popen("ldd " WIRESCAPE_BINARY, "r");
    ASSERT_NE(libraries, nullptr);
    std::string linked;
    char line[512];
    while (fgets(line, sizeof line, libraries) != nullptr) {
        linked += line;
    }
    pclose(libraries);
    EXPECT_NE(linked.find("libc.so"), std::string::npos) << linked;
    EXPECT_EQ(linked.find(WIRESCAPE_WITH_WINDOW ? "libtinfo" : "libSDL2"), std::string::npos)
        << linked;
    if (!WIRESCAPE_WITH_WINDOW) {
        EXPECT_EQ(linked.find("libX11"), std::string::npos) << linked;
        auto window_id = run_program({"--display=headless", "--window-id=7", "--seconds=1"});
        EXPECT_EQ(window_id.status, 2);
        EXPECT_EQ(window_id.error.find("wirescape: --window-id: this wirescape was built without"),
                  0u)
            << window_id.error;
    }
}

}  // namespace
