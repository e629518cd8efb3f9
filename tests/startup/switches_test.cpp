#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/scene_model.h"
#include "platform/testing.h"
#include "startup/startup.h"
#include "support/program_state.h"
#include "support/switch_run.h"

namespace {

struct Settings {
    int16_t depth;
    int16_t width;
    int16_t ticks;
    int16_t adjust;
    friend bool operator==(const Settings&, const Settings&) = default;
};

std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "{depth " << s.depth << ", width " << s.width << ", ticks " << s.ticks
               << ", adjust " << s.adjust << "}";
}

constexpr Settings defaults{4, 0, 546, 0};

struct SwitchRun {
    std::optional<int> exit_status;  // empty when parse_switches returned
    std::string error_output;
    Settings settings;
    std::vector<std::string> trace;
};

SwitchRun parse(const std::string& tail) {
    test_support::reset_program_state();
    test_support::Machine machine(platform::AdapterKind::vga, tail);
    SwitchRun run;
    const test_support::SwitchOutcome outcome = test_support::run_switch_parser();
    run.exit_status = outcome.exit_status;
    run.error_output = outcome.error_output;
    run.settings = {depth_setting, width_setting, tick_limit, adjust_mode};
    run.trace = machine.trace;
    return run;
}

struct AcceptedCase {
    std::string tail;
    Settings expected;
};

class AcceptedTail : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedTail, SetsTheSettingsItNamesAndNoOthers) {
    const AcceptedCase& c = GetParam();
    SwitchRun run = parse(c.tail);
    EXPECT_FALSE(run.exit_status.has_value()) << run.error_output;
    EXPECT_EQ(run.error_output, "");
    EXPECT_EQ(run.settings, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, AcceptedTail,
    ::testing::Values(AcceptedCase{"\r", defaults}, AcceptedCase{" \t  \r", defaults},
                      AcceptedCase{" /s /t 10 /W 120 /d3\r", {3, 120, 181, 1}},
                      // No separator is needed between switches.
                      AcceptedCase{" /T10/S/D8\r", {8, 0, 181, 1}},
                      // Blanks anywhere, even between the digits of a number.
                      AcceptedCase{" / w 3 0 0\r", {4, 300, 546, 0}},
                      AcceptedCase{" /T1 5\r", {4, 0, 272, 0}},
                      // Leading zeros; 30 s come out one tick below the built-in 546.
                      AcceptedCase{" /T0030\r", {4, 0, 545, 0}},
                      AcceptedCase{" /T5\r", {4, 0, 90, 0}}, AcceptedCase{" /T6\r", {4, 0, 109, 0}},
                      AcceptedCase{" /T120\r", {4, 0, 2183, 0}},
                      // The last of two wins; both ends of each range are accepted.
                      AcceptedCase{" /D20 /D0 /W300 /W50\r", {0, 50, 546, 0}},
                      // No blank before the first switch.
                      AcceptedCase{"/S\r", {4, 0, 546, 1}},
                      // Characters 128 to 255 count as blanks.
                      AcceptedCase{" /\xE9T\xA0"
                                   "10\r",
                                   {4, 0, 181, 0}},
                      // Only the text before the carriage return is the tail.
                      AcceptedCase{" /S\r/X", {4, 0, 546, 1}},
                      // At most 127 characters are taken: the /X beyond them is never seen.
                      AcceptedCase{" /W60" + std::string(122, ' ') + "/X\r", {4, 60, 546, 0}}));

struct RejectedCase {
    std::string tail;
    std::string error_output;  // both lines, exactly
};

class RejectedTail : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedTail, EchoesTheTailPointsTheCaretAndEndsWithStatusOne) {
    const RejectedCase& c = GetParam();
    SwitchRun run = parse(c.tail);
    EXPECT_EQ(run.exit_status, std::optional<int>(1));
    EXPECT_EQ(run.error_output, c.error_output);
    // The screen stays in the mode the program started in.
    for (const std::string& line : run.trace) {
        EXPECT_NE(line.rfind("select_video_mode", 0), 0u) << line;
    }
}

const std::string slash_expected = "A '/' was expected";
const std::string valid_switches = "Valid switches are /S, /T, /W, and /D";
const std::string number_missing = "A number must follow this switch";

// The second line: the caret under column `column` (from 0), a blank and the message.
std::string caret_at(int column, const std::string& message) {
    return std::string(static_cast<size_t>(column), ' ') + "^ " + message;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, RejectedTail,
    ::testing::Values(
        RejectedCase{" /T4\r", " /T4\n" + caret_at(3, "Valid range is 5 thru 120")},
        RejectedCase{" T10\r", " T10\n" + caret_at(1, slash_expected)},
        RejectedCase{" /X\r", " /X\n" + caret_at(2, valid_switches)},
        RejectedCase{" /\r", " /\n" + caret_at(1, valid_switches)},
        // When the text ends after the "/", the caret is under its last character.
        RejectedCase{" / \r", " / \n" + caret_at(2, valid_switches)},
        RejectedCase{" /T\r", " /T\n" + caret_at(2, number_missing)},
        RejectedCase{" /Tx\r", " /Tx\n" + caret_at(2, number_missing)},
        RejectedCase{" /D-1\r", " /D-1\n" + caret_at(2, number_missing)},
        RejectedCase{" /S /W \r", " /S /W \n" + caret_at(5, number_missing)},
        RejectedCase{" /S5\r", " /S5\n" + caret_at(3, slash_expected)},
        RejectedCase{" /T10x\r", " /T10x\n" + caret_at(5, slash_expected)},
        RejectedCase{" /T10x  \r", " /T10x  \n" + caret_at(5, slash_expected)},
        RejectedCase{" /T10/\r", " /T10/\n" + caret_at(5, valid_switches)},
        RejectedCase{" /T121\r", " /T121\n" + caret_at(5, "Valid range is 5 thru 120")},
        // However long the number, it never wraps around into the range.
        RejectedCase{" /T4294967301\r",
                     " /T4294967301\n" + caret_at(12, "Valid range is 5 thru 120")},
        // A number that starts with its range's maximum still grows past it.
        RejectedCase{" /W3000\r", " /W3000\n" + caret_at(6, "Valid range is 50 thru 300")},
        RejectedCase{" /D200\r", " /D200\n" + caret_at(5, "Valid range is 0 thru 20")},
        RejectedCase{" /T 1 2 1  \r", " /T 1 2 1  \n" + caret_at(8, "Valid range is 5 thru 120")},
        RejectedCase{" /W49\r", " /W49\n" + caret_at(4, "Valid range is 50 thru 300")},
        RejectedCase{" /W301\r", " /W301\n" + caret_at(5, "Valid range is 50 thru 300")},
        RejectedCase{" /d21\r", " /d21\n" + caret_at(4, "Valid range is 0 thru 20")},
        // The echo is the tail as copied, control characters and all.
        RejectedCase{"\t/S\t/Q\r", "\t/S\t/Q\n" + caret_at(5, valid_switches)},
        // The longest message at the farthest caret of a full 127-character tail.
        RejectedCase{std::string(125, ' ') + "/X\r",
                     std::string(125, ' ') + "/X\n" + caret_at(126, valid_switches)},
        // A switch letter cut off by the 127-character capacity is not seen.
        RejectedCase{std::string(126, ' ') + "/W\r",
                     std::string(126, ' ') + "/\n" + caret_at(126, valid_switches)}));

TEST(SwitchNumber, LeavesTheCursorOnTheCharacterThatEndedIt) {
    std::strcpy(command_line, "1 23x");
    command_cursor = 0;
    EXPECT_EQ(read_switch_number(0, 300), 123);
    EXPECT_EQ(command_cursor, 4);
    EXPECT_EQ(next_command_char(), 'X');

    // At the end of the text the cursor stays on the NUL, past any trailing blanks.
    std::strcpy(command_line, "45  ");
    command_cursor = 0;
    EXPECT_EQ(read_switch_number(0, 300), 45);
    EXPECT_EQ(command_cursor, 4);
    EXPECT_EQ(next_command_char(), 0);
    EXPECT_EQ(command_cursor, 4);
}

}  // namespace
