/*
 * Checks how the command line is split between the emulator's own options and the switches left
 * for the program, and how those switches become a DOS command tail. Most tests hand a list of
 * arguments to parse, then compare the outcome, the filled Options and the message. Tables of
 * cases cover the limits of the numbers, the forms screen-saver daemons use and the wording of
 * refusals. The help text is checked for its contents and line width, and then against the manual
 * page and the front-end table, so a new option or display has to be added in each of these
 * places.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/frontends/table.h"

namespace {

using platform::Options;
using platform::ParseOutcome;

// Adds the program name as argument 0 and hands the outcome back unchecked, because some tests
// expect an error, the help or the version.
ParseOutcome parse(std::vector<const char*> arguments, Options& options, std::string& message) {
    arguments.insert(arguments.begin(), "wirescape");
    return platform::parse_options(static_cast<int>(arguments.size()), arguments.data(), options,
                                   message);
}

TEST(Options, TakesTheEmulatedPcsOptionsOutAndLeavesTheSwitches) {
    Options options;
    std::string message;
    // Mixes both ways of giving a value, as in --adapter ega and --fps=30, with switches in
    // between, so that an option taking one argument too many or too few would show in
    // program_arguments.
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
    // The largest value 32 bits hold; one more is refused in WrongOptionsNameTheOption.
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.seconds, 2.5);
    // Seconds since midnight: 23 * 3600 + 59 * 60 + 58 = 86398.
    EXPECT_EQ(options.start_time, 86398);
    EXPECT_EQ(options.snapshot_path, "a.png");
    EXPECT_EQ(options.trace_path, "t.txt");
    EXPECT_EQ(options.cells, platform::CellStyle::blocks);
    EXPECT_EQ(options.colours, platform::ColourDepth::colours256);
    EXPECT_EQ(options.scale, platform::ScaleMode::smooth);
    EXPECT_EQ(options.window_id, 42u);
    // The order is kept, and the 3 stays a separate argument after /D, for the program's own
    // parser to join.
    EXPECT_EQ(options.program_arguments, (std::vector<std::string>{"/T5", "/s", "/D", "3"}));
    Options recording;
    // Both numbers are the highest accepted; 51 and 100001 are refused further down.
    ASSERT_EQ(parse({"--record=r.gif", "--record-fps", "50", "--record-limit=100000"}, recording,
                    message),
              ParseOutcome::run)
        << message;
    EXPECT_EQ(recording.record_path, "r.gif");
    EXPECT_EQ(recording.record_fps, 50);
    EXPECT_EQ(recording.record_limit_megabytes, 100000);
}

TEST(Options, NumbersMayHaveAnyNumberOfLeadingZeros) {
    // With 24 zeros in front, 30 becomes 26 digits long. A limit on the number of digits would
    // refuse it, so the range has to be judged by the value.
    const std::string zeros(24, '0');
    const std::string fps = "--fps=" + zeros + "30";
    const std::string seed = "--seed=" + zeros + "4294967295";
    Options options;
    std::string message;
    ASSERT_EQ(parse({fps.c_str(), seed.c_str()}, options, message), ParseOutcome::run) << message;
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.seed, 4294967295u);
}

TEST(Options, TheTerminalsPictureRateIsOneTo240AndThirtyUnlessGiven) {
    // A null argument stands for the option left out, which must give 30.
    for (const auto& [argument, rate] : std::vector<std::pair<const char*, int>>{
             {nullptr, 30}, {"--terminal-fps=1", 1}, {"--terminal-fps=240", 240}}) {
        Options options;
        std::string message;
        std::vector<const char*> arguments;
        if (argument != nullptr) {
            arguments.push_back(argument);
        }
        ASSERT_EQ(parse(arguments, options, message), ParseOutcome::run) << message;
        EXPECT_EQ(options.terminal_fps, rate);
        // The terminal's rate is a separate setting: giving it leaves fps at its own default of
        // 60.
        EXPECT_EQ(options.fps, 60);
    }
}

TEST(Options, WrongOptionsNameTheOption) {
    struct Case {
        std::vector<const char*> arguments;
        // The option as the message must quote it, with two dashes even where the argument was
        // typed with one, as in -window=yes.
        const char* named;
    };
    // Many rows sit one step outside a range: 9 and 241 for --fps, 4294967296 for --seed, 24:00:00
    // for --time. Others are malformed: an hour of one digit, a number with a blank before it or a
    // letter after it, an empty value, or a value given to an option that takes none. The --time
    // rows name headless, which takes a start time, so the value alone is at fault.
    for (const Case& c : std::vector<Case>{
             {{"--colour=red"}, "'--colour'"},
             {{"--display=vga"}, "'--display'"},
             {{"--adapter"}, "'--adapter'"},
             {{"--fps=9"}, "'--fps'"},
             {{"--fps=241"}, "'--fps'"},
             {{"--fps=60x"}, "'--fps'"},
             {{"--terminal-fps=0"}, "'--terminal-fps'"},
             {{"--terminal-fps=241"}, "'--terminal-fps'"},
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
             {{"--root=1"}, "'--root'"},
             {{"-window=yes"}, "'--window'"},
             {{"-window-id"}, "'--window-id'"},
             // Whatever follows --window-id is its value, as the daemons write it.
             {{"--window-id", "--root"}, "'--window-id'"},
             {{"--fps", "9"}, "'--fps'"},
             {{"-fps", "241"}, "'--fps'"},
             {{"-fps=abc"}, "'--fps'"},
             {{"--fps="}, "'--fps'"},
             {{"--record="}, "'--record'"},
             {{"--record-fps=0"}, "'--record-fps'"},
             {{"--record-fps=51"}, "'--record-fps'"},
             {{"--record-limit=0"}, "'--record-limit'"},
             {{"--record-limit=100001"}, "'--record-limit'"},
         }) {
        // Fresh for each case, so that values set before an error cannot carry over into the next
        // one.
        Options options;
        std::string message;
        EXPECT_EQ(parse(c.arguments, options, message), ParseOutcome::error) << c.arguments[0];
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        // The refusal must fit on one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// The forms screen-saver daemons and their settings dialogs pass, one row each: what each sets,
// and what is left for the command tail.
struct SaverFormCase {
    std::vector<const char*> arguments;
    std::string display;
    // Zero when no window was given, which is why --window-id=0 is refused as a value.
    uint64_t window_id;
    // Stays at 60 unless a number was given with --fps.
    int fps;
    // Set by the bare form of --fps, the one without a number.
    bool show_frame_rate;
    std::vector<std::string> program_arguments;
};

TEST(Options, TakesTheFormsScreenSaverDaemonsPass) {
    const std::string automatic = platform::automatic_display;
    const std::string window = "window";
    // The ids 0x1a00003 and 27262979 are the same number, so hexadecimal and decimal must agree.
    // In --fps --fps=20 the first turns the frame rate display on and the second sets the rate to
    // 20, and neither undoes the other. The -30 is not taken as a rate and goes to the tail.
    for (const SaverFormCase& c : std::vector<SaverFormCase>{
             {{"-root"}, automatic, 0, 60, false, {}},
             {{"--root"}, automatic, 0, 60, false, {}},
             {{"-window"}, window, 0, 60, false, {}},
             {{"--window"}, window, 0, 60, false, {}},
             {{"-window-id", "0x1a00003"}, automatic, 0x1a00003, 60, false, {}},
             {{"--window-id", "27262979"}, automatic, 27262979, 60, false, {}},
             {{"--window-id=0x1a00003"}, automatic, 0x1a00003, 60, false, {}},
             {{"-window-id=0x1a00003"}, automatic, 0x1a00003, 60, false, {}},
             {{"-fps"}, automatic, 0, 60, true, {}},
             {{"--fps"}, automatic, 0, 60, true, {}},
             {{"--fps=30"}, automatic, 0, 30, false, {}},
             {{"--fps", "30"}, automatic, 0, 30, false, {}},
             {{"-fps", "240"}, automatic, 0, 240, false, {}},
             // Only a number after the bare form is its rate; anything else stays what it was.
             {{"--fps", "/T10"}, automatic, 0, 60, true, {"/T10"}},
             {{"--fps", "-root"}, automatic, 0, 60, true, {}},
             {{"--fps", "--fps=20"}, automatic, 0, 20, true, {}},
             {{"--fps", "-30"}, automatic, 0, 60, true, {"-30"}},
             {{"/S", "--fps"}, automatic, 0, 60, true, {"/S"}},
             // The last display named wins, as with --display itself.
             {{"--display=terminal", "--window"}, window, 0, 60, false, {}},
             // Other one-dash words belong to the command tail, whose parser answers them.
             {{"-h"}, automatic, 0, 60, false, {"-h"}},
             {{"-help"}, automatic, 0, 60, false, {"-help"}},
             {{"-v"}, automatic, 0, 60, false, {"-v"}},
             {{"-rooted"}, automatic, 0, 60, false, {"-rooted"}},
             {{"-display=window"}, automatic, 0, 60, false, {"-display=window"}},
             {{"-"}, automatic, 0, 60, false, {"-"}},
         }) {
        Options options;
        std::string message;
        // Stops the whole test at the first form that fails to parse, as the fields below would
        // mean nothing.
        ASSERT_EQ(parse(c.arguments, options, message), ParseOutcome::run)
            << c.arguments[0] << ": " << message;
        EXPECT_EQ(options.display, c.display) << c.arguments[0];
        EXPECT_EQ(options.window_id, c.window_id) << c.arguments[0];
        EXPECT_EQ(options.fps, c.fps) << c.arguments[0];
        EXPECT_EQ(options.show_frame_rate, c.show_frame_rate) << c.arguments[0];
        EXPECT_EQ(options.program_arguments, c.program_arguments) << c.arguments[0];
    }
}

TEST(Options, ScreenSaverFormsLeaveTheTailAsTheSwitchesAlone) {
    Options options;
    std::string message;
    ASSERT_EQ(parse({"-root", "/T", "45", "--fps", "/W120", "-window-id", "0x2a", "--fps", "30",
                     "/d", "3", "--window"},
                    options, message),
              ParseOutcome::run)
        << message;
    // The 45 after /T and the 3 after /d stay, while the 30 after --fps and the 0x2a after
    // -window-id go with their options. The first --fps must not swallow /W120.
    EXPECT_EQ(platform::build_command_tail(options.program_arguments), " /T 45 /W120 /d 3\r");
}

TEST(Options, CellsLeftOutAreChosenByTheTerminalFrontEnd) {
    Options options;
    std::string message;
    ASSERT_EQ(parse({"--display=terminal"}, options, message), ParseOutcome::run);
    // No value means that no style was asked for, which differs from asking for one of the three.
    EXPECT_FALSE(options.cells.has_value());
    ASSERT_EQ(parse({"--cells=ascii"}, options, message), ParseOutcome::run);
    EXPECT_EQ(options.cells, platform::CellStyle::ascii);
}

TEST(Options, HelpWinsOverVersionAndRunning) {
    Options options;
    std::string message;
    // Help comes last here and still wins, so the parser cannot settle on the first such option it
    // meets.
    EXPECT_EQ(parse({"--version", "/T5", "--help"}, options, message), ParseOutcome::show_help);
    // A second Options keeps the --help seen above from affecting this parse.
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
    // The character after the list must end it; a further display joined with a bar would
    // otherwise go unnoticed.
    EXPECT_TRUE(help[at + displays.size()] == ' ' || help[at + displays.size()] == '\n') << help;
    // The trailing blank in some words matters: "--window " cannot be met by --window-id, nor
    // "--fps " by --fps=N.
    for (const char* word : {"--adapter=vga|ega|cga|mono",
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
                             "--window ",
                             "--root ",
                             "--fps ",
                             "-root, -window, -window-id and -fps",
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
    // Steps from newline to newline and relies on the text ending in one. The width is end -
    // start, without the newline, so a line of exactly 80 characters passes.
    for (size_t start = 0, end; start < help.size(); start = end + 1) {
        end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    }
}

// The manual page and --help list the same options and switches with the same values, so that
// neither can fall out of step: each entry of --help's tables against the tag of each item
// (".TP") of the page, written without its fonts, blanks and braces.
TEST(ManualPage, ListsWhatHelpLists) {
    // Sets make the comparison independent of order, so the page may group its options
    // differently.
    std::set<std::string> from_help;
    const std::string help = platform::help_text();
    // Two blanks, then a long option up to the next blank, or a slash and a capital with an
    // optional " n". A blank or the line's end must follow.
    const std::regex help_entry("  (--[^ ]+|/[A-Z](?: n)?)(?: |$)");
    for (size_t start = 0, end; start < help.size(); start = end + 1) {
        end = help.find('\n', start);
        std::smatch match;
        const std::string line = help.substr(start, end - start);
        // The search may match further along the line. Requiring position 0 leaves out options
        // mentioned inside a description and lines indented more deeply.
        if (std::regex_search(line, match, help_entry) && match.position(0) == 0) {
            // Drops the blank inside a switch, so "/T n" becomes "/Tn", the form the page's tags
            // are reduced to below.
            from_help.insert(std::regex_replace(match[1].str(), std::regex(" "), ""));
        }
    }

    std::set<std::string> from_page;
    std::ifstream page(WIRESCAPE_SOURCE_DIR "/docs/wirescape.6");
    ASSERT_TRUE(page.is_open());
    for (std::string line, tag; std::getline(page, line);) {
        // The line after .TP is the tag and is read at once, so the loop goes on with the text
        // after it. A .TP at the very end has no tag and is passed over.
        if (line != ".TP" || !std::getline(page, tag)) {
            continue;
        }
        // The macro goes first, while the blank that ends its name is still there. A tag .BI
        // \-\-fps= N becomes \-\-fps= N, then --fps= N, and at last --fps=N.
        tag = std::regex_replace(tag, std::regex("^\\.[A-Z]+ "), "");
        tag = std::regex_replace(tag, std::regex("\\\\-"), "-");
        tag = std::regex_replace(tag, std::regex("[ {}\"]"), "");
        // Other items of the page, whose tags are neither long options nor switches, are left out.
        if (std::regex_match(tag, std::regex("--.*|/[A-Z]n?"))) {
            from_page.insert(tag);
        }
    }
    // The page names every display; a build without one lists in --help only those it has.
    std::string every_display = "--display=auto";
    // Names are joined in table order, so the page has to list the displays in that order too.
    for (const platform::FrontEndRow& row : platform::front_end_table()) {
        if (row.name != nullptr) {
            every_display += std::string("|") + row.name;
        }
    }
    for (auto entry = from_help.begin(); entry != from_help.end(); ++entry) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (entry->rfind("--display=", 0) == 0) {
            from_help.erase(entry);
            from_help.insert(every_display);
            // Needed right after the erase, which leaves entry invalid; stepping it on would be
            // undefined.
            break;
        }
    }
    EXPECT_EQ(from_page, from_help);
    // Two empty sets would compare equal, so this catches patterns that have stopped matching
    // anything.
    EXPECT_GE(from_help.size(), 20u);
}

TEST(CommandTail, IsRebuiltAsDosHandedItOver) {
    // Even without arguments the tail has its closing carriage return.
    EXPECT_EQ(platform::build_command_tail({}), "\r");
    // A blank goes before each argument, the first included.
    EXPECT_EQ(platform::build_command_tail({"/T5", "/S"}), " /T5 /S\r");
    std::string long_argument(200, 'x');
    std::string tail = platform::build_command_tail({"/T5", long_argument});
    // The whole tail is held to 128 characters with the carriage return counted: 5 for " /T5 ",
    // 122 of the long argument and 1 for the return. The argument is cut short, not dropped, and
    // the return is kept.
    EXPECT_EQ(tail.size(), 128u);
    EXPECT_EQ(tail.substr(0, 5), " /T5 ");
    EXPECT_EQ(tail.back(), '\r');
}

}  // namespace
