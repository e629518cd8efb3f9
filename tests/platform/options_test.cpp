#include "platform/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Options;
using platform::ParseOutcome;

ParseOutcome parse(std::vector<const char*> arguments, Options& options, std::string& message) {
    arguments.insert(arguments.begin(), "wirescape");
    return platform::parse_options(static_cast<int>(arguments.size()), arguments.data(), options,
                                   message);
}

TEST(Options, TakesTheEmulatedPcsOptionsOutAndLeavesTheSwitches) {
    Options options;
    std::string message;
    ASSERT_EQ(parse({"/T5", "--display=headless", "--adapter", "ega", "/s", "--fps=30",
                     "--seed=4294967295", "--seconds=2.5", "--time=23:59:58", "--snapshot=a.png",
                     "--trace", "t.txt", "--cells=blocks", "--colours=256", "--scale=smooth",
                     "--window-id=0x2a", "-root", "/D", "3"},
                    options, message),
              ParseOutcome::run)
        << message;
    EXPECT_EQ(options.display, platform::DisplayKind::headless);
    EXPECT_EQ(options.adapter, platform::AdapterKind::ega);
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_EQ(options.start_time, 86398);
    EXPECT_EQ(options.snapshot_path, "a.png");
    EXPECT_EQ(options.trace_path, "t.txt");
    EXPECT_EQ(options.cells, platform::CellStyle::blocks);
    EXPECT_EQ(options.colours, platform::ColourDepth::colours256);
    EXPECT_EQ(options.scale, platform::ScaleMode::smooth);
    EXPECT_EQ(options.window_id, 42u);
    EXPECT_EQ(options.program_arguments, (std::vector<std::string>{"/T5", "/s", "/D", "3"}));
}

TEST(Options, WrongOptionsNameTheOption) {
    struct Case {
        std::vector<const char*> arguments;
        const char* named;
    };
    for (const Case& c : std::vector<Case>{
             {{"--colour=red"}, "'--colour'"},
             {{"--display=vga"}, "'--display'"},
             {{"--adapter"}, "'--adapter'"},
             {{"--fps=9"}, "'--fps'"},
             {{"--fps=241"}, "'--fps'"},
             {{"--fps=60x"}, "'--fps'"},
             {{"--seed=-1"}, "'--seed'"},
             {{"--seed=4294967296"}, "'--seed'"},
             {{"--seconds=0"}, "'--seconds'"},
             {{"--seconds=abc"}, "'--seconds'"},
             {{"--time=24:00:00", "--display=headless"}, "'--time'"},
             {{"--time=1:00:00", "--display=headless"}, "'--time'"},
             {{"--time=12:00:00", "--display=terminal"}, "'--time'"},
             {{"--snapshot="}, "'--snapshot'"},
             {{"--window-id=0"}, "'--window-id'"},
             {{"--help=yes"}, "'--help'"},
         }) {
        Options options;
        std::string message;
        EXPECT_EQ(parse(c.arguments, options, message), ParseOutcome::error) << c.arguments[0];
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(Options, CellsLeftOutAreChosenByTheTerminalFrontEnd) {
    Options options;
    std::string message;
    ASSERT_EQ(parse({"--display=terminal"}, options, message), ParseOutcome::run);
    EXPECT_FALSE(options.cells.has_value());
    ASSERT_EQ(parse({"--cells=ascii"}, options, message), ParseOutcome::run);
    EXPECT_EQ(options.cells, platform::CellStyle::ascii);
}

TEST(Options, HelpWinsOverVersionAndRunning) {
    Options options;
    std::string message;
    EXPECT_EQ(parse({"--version", "/T5", "--help"}, options, message), ParseOutcome::show_help);
    Options other;
    EXPECT_EQ(parse({"--version"}, other, message), ParseOutcome::show_version);
}

TEST(Options, HelpListsEveryOptionAndSwitch) {
    std::string help = platform::help_text();
    for (const char* word : {"--display=auto|window|fullscreen|terminal|headless",
                             "--adapter=vga|ega|cga|mono",
                             "--fps=N",
                             "10 to 240",
                             "--seed=N",
                             "--seconds=S",
                             "--time=HH:MM:SS",
                             "--snapshot=FILE.png",
                             "--trace=FILE",
                             "--cells=braille|blocks|ascii",
                             "--colours=24bit|256|16|mono",
                             "--scale=nearest|sharp|smooth",
                             "--window-id=ID",
                             "--help",
                             "--version",
                             "/T n",
                             "5 to 120",
                             "/W n",
                             "50 to 300",
                             "/D n",
                             "0 (none) to 20",
                             "/S"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(CommandTail, IsRebuiltAsDosHandedItOver) {
    EXPECT_EQ(platform::build_command_tail({}), "\r");
    EXPECT_EQ(platform::build_command_tail({"/T5", "/S"}), " /T5 /S\r");
    std::string long_argument(200, 'x');
    std::string tail = platform::build_command_tail({"/T5", long_argument});
    EXPECT_EQ(tail.size(), 128u);
    EXPECT_EQ(tail.substr(0, 5), " /T5 ");
    EXPECT_EQ(tail.back(), '\r');
}

}  // namespace
