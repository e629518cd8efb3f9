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
    EXPECT_EQ(options.display, "headless");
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
    Options recording;
    ASSERT_EQ(parse({"--record=r.gif", "--record-fps", "50", "--record-limit=100000"}, recording,
                    message),
              ParseOutcome::run)
        << message;
    EXPECT_EQ(recording.record_path, "r.gif");
    EXPECT_EQ(recording.record_fps, 50);
    EXPECT_EQ(recording.record_limit_megabytes, 100000);
}

TEST(Options, NumbersMayHaveAnyNumberOfLeadingZeros) {
    const std::string zeros(24, '0');
    const std::string fps = "--fps=" + zeros + "30";
    const std::string seed = "--seed=" + zeros + "4294967295";
    Options options;
    std::string message;
    ASSERT_EQ(parse({fps.c_str(), seed.c_str()}, options, message), ParseOutcome::run) << message;
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.seed, 4294967295u);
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
             {{"--snapshot="}, "'--snapshot'"},
             {{"--window-id=0"}, "'--window-id'"},
             {{"--window-id= -1"}, "'--window-id'"},
             {{"--window-id= 42"}, "'--window-id'"},
             {{"--help=yes"}, "'--help'"},
             {{"--record="}, "'--record'"},
             {{"--record-fps=0"}, "'--record-fps'"},
             {{"--record-fps=51"}, "'--record-fps'"},
             {{"--record-limit=0"}, "'--record-limit'"},
             {{"--record-limit=100001"}, "'--record-limit'"},
         }) {
        Options options;
        std::string message;
        EXPECT_EQ(parse(c.arguments, options, message), ParseOutcome::error) << c.arguments[0];
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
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
    // The displays this build has, as the front-end table names them.
    const std::string displays = std::string("--display=auto") +
                                 (WIRESCAPE_WITH_WINDOW ? "|window|fullscreen" : "") +
                                 (WIRESCAPE_WITH_TERMINAL ? "|terminal" : "") + "|headless";
    const size_t at = help.find(displays);
    ASSERT_NE(at, std::string::npos) << help;
    EXPECT_TRUE(help[at + displays.size()] == ' ' || help[at + displays.size()] == '\n') << help;
    for (const char* word : {"--adapter=vga|ega|cga|mono",
                             "--fps=N",
                             "10 to 240",
                             "--seed=N",
                             "--seconds=S",
                             "--time=HH:MM:SS",
                             "--snapshot=FILE.png",
                             "--trace=FILE",
                             "--cells=braille|blocks",
                             "--colours=24bit|256|16|mono",
                             "--scale=nearest|sharp|smooth",
                             "--window-id=ID",
                             "--record=FILE.gif",
                             "--record-fps=N",
                             "1 to 50",
                             "--record-limit=MB",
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
