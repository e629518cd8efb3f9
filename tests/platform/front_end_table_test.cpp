// The front-end table: what --display=auto and --display=NAME choose, and what a build made
// without a front-end says when it is asked for one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/frontends/table.h"
#include "platform/options.h"

namespace {

using platform::ClockPolicy;
using platform::Options;

// Puts the program name in front, since parse_options reads an argv-style array whose element 0 is
// not an option. A parse that does not end in run is recorded as a failure but does not stop the
// test, so the caller still gets whatever options were filled in.
Options parsed(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "wirescape");
    Options options;
    std::string message;
    EXPECT_EQ(platform::parse_options(static_cast<int>(arguments.size()), arguments.data(), options,
                                      message),
              platform::ParseOutcome::run)
        << message;
    return options;
}

// No desktop and no terminal: what auto finds depends only on the table.
class FrontEndTable : public ::testing::Test {
  protected:
    void SetUp() override {
        // A variable inherited from the desktop the tests run on would otherwise let auto find a
        // display, and the results would differ from machine to machine.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW"}) {
            unsetenv(name);
        }
    }
};

TEST_F(FrontEndTable, EveryRowCanBeFoundByItsNameAndNoDisplayHasNone) {
    int unnamed = 0;
    for (const platform::FrontEndRow& row : platform::front_end_table()) {
        if (row.name == nullptr) {
            ++unnamed;
            // Auto falls back to the nameless row, so a build must be able to create it whatever
            // else it leaves out.
            EXPECT_NE(row.create, nullptr);
            continue;
        }
        // Compares addresses, not names: the lookup has to return the table's own row. Two rows
        // sharing a name would fail here, as one lookup cannot return both.
        EXPECT_EQ(platform::find_front_end(row.name), &row);
        // A null create marks a front-end this build lacks. Its row stays in the table, so its
        // missing field must be filled in.
        if (row.create == nullptr) {
            EXPECT_NE(row.missing, nullptr) << row.name;
        }
    }
    EXPECT_EQ(unnamed, 1);
    EXPECT_EQ(platform::find_front_end("vga"), nullptr);
}

TEST_F(FrontEndTable, AutoWithNothingReachableHasNoDisplayOnTheRealClock) {
    std::string message;
    const platform::FrontEndRow* row = platform::choose_front_end(parsed({}), message);
    ASSERT_NE(row, nullptr) << message;
    EXPECT_EQ(row->name, nullptr);
    EXPECT_EQ(row->clock, ClockPolicy::real);
}

TEST_F(FrontEndTable, TheClockPolicyDecidesWhetherTimeIsTaken) {
    struct Case {
        std::vector<const char*> arguments;
        // Whether choose_front_end returns a row; false means null and a message that names
        // --time.
        bool chosen;
    };
    // Headless takes a start time; auto falls back to the real clock here and refuses it. The
    // terminal and window cases are compiled in only where those front-ends are built, since
    // otherwise the refusal would be about the absent front-end and not about --time.
    for (const Case& c : {
             Case{{"--display=headless", "--time=10:08:00"}, true},
                 Case{{"--time=10:08:00"}, false},  // auto, and no display here: the real clock
#if WIRESCAPE_WITH_TERMINAL
                 Case{{"--display=terminal", "--time=10:08:00"}, false},
#endif
#if WIRESCAPE_WITH_WINDOW
                 Case{{"--display=window", "--time=10:08:00"}, false},
#endif
         }) {
        std::string message;
        const platform::FrontEndRow* row = platform::choose_front_end(parsed(c.arguments), message);
        EXPECT_EQ(row != nullptr, c.chosen) << c.arguments[0];
        if (!c.chosen) {
            EXPECT_NE(message.find("'--time'"), std::string::npos) << message;
        }
    }
}

// A front-end this build was made without is named in one line; the options only it would take
// are refused the same way, and the others still parse.
TEST_F(FrontEndTable, ABuildWithoutAFrontEndSaysSo) {
    struct Case {
        std::vector<const char*> arguments;
        // Set to 7 in the environment while the row is chosen; null when the arguments alone
        // matter.
        const char* variable;
        bool built;
        // What the refusal must begin with, compared only when built is false.
        const char* said;
    };
    const std::vector<Case> cases = {
        {{"--display=window"}, nullptr, WIRESCAPE_WITH_WINDOW != 0, "--display=window"},
        {{"--display=fullscreen"}, nullptr, WIRESCAPE_WITH_WINDOW != 0, "--display=fullscreen"},
        {{"--display=headless", "--window-id=7"},
         nullptr,
         WIRESCAPE_WITH_WINDOW != 0,
         "--window-id"},
        {{"--display=headless"},
         "XSCREENSAVER_WINDOW",
         WIRESCAPE_WITH_WINDOW != 0,
         "XSCREENSAVER_WINDOW"},
        {{"--display=terminal"}, nullptr, WIRESCAPE_WITH_TERMINAL != 0, "--display=terminal"},
        {{"--display=headless", "--scale=sharp", "--cells=blocks"}, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        if (c.variable != nullptr) {
            setenv(c.variable, "7", 1);
        }
        std::string message;
        const platform::FrontEndRow* row = platform::choose_front_end(parsed(c.arguments), message);
        // Taken back before the checks, so that the window id cannot leak into the next case.
        if (c.variable != nullptr) {
            unsetenv(c.variable);
        }
        EXPECT_EQ(row != nullptr, c.built) << c.said << ": " << message;
        if (!c.built) {
            EXPECT_EQ(message.find(c.said), 0u) << message;
            EXPECT_NE(message.find("built without"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A row that lists its options takes those and refuses every other in one line that says what
// it takes; a row without a list takes them all. The web display's row is such a row.
TEST_F(FrontEndTable, ARowThatListsItsOptionsRefusesTheOthers) {
    // The null ends the list; no count is passed with it.
    static constexpr const char* listed[] = {"fps", "seed", nullptr};
    const platform::FrontEndRow picky{"picky", nullptr, nullptr, ClockPolicy::real,
                                      nullptr, nullptr, nullptr, listed};
    const platform::FrontEndRow open{"open",  nullptr, nullptr, ClockPolicy::real,
                                     nullptr, nullptr, nullptr, nullptr};
    struct Case {
        std::vector<const char*> arguments;
        const char* refused;  // nullptr: taken
    };
    for (const Case& c : {
             // The switch /T10 passes unlisted because it belongs to the program's arguments.
             // Where --trace and --snapshot are both unlisted, the message names --trace alone.
             Case{{}, nullptr},
             Case{{"--fps=30", "--seed=2", "/T10"}, nullptr},
             Case{{"--seed=2", "--trace=out", "--snapshot=x.png"}, "'--trace'"},
             Case{{"--display=headless"}, "'--display'"},
             Case{{"--help"}, "'--help'"},
         }) {
        std::vector<const char*> arguments = c.arguments;
        arguments.insert(arguments.begin(), "wirescape");
        Options options;
        std::string message;
        // The outcome is ignored because --help ends in show_help, which parsed() would report as
        // a failure.
        platform::parse_options(static_cast<int>(arguments.size()), arguments.data(), options,
                                message);
        // The open row goes first and must take the case; picky is asked second, so that the
        // message compared below is its own.
        EXPECT_TRUE(platform::row_takes_options(open, options, message)) << message;
        const bool taken = platform::row_takes_options(picky, options, message);
        EXPECT_EQ(taken, c.refused == nullptr) << message;
        if (!taken) {
            // Compared whole: the names come from listed, in its order, with two dashes added and
            // a comma between them.
            EXPECT_EQ(message, std::string("option ") + c.refused +
                                   " is not for the picky display, which takes --fps, --seed");
        }
    }
    const platform::FrontEndRow* web = platform::find_front_end("web");
    ASSERT_NE(web, nullptr);
    ASSERT_NE(web->options, nullptr);
    EXPECT_EQ(web->clock, ClockPolicy::virtual_when_time_given);
}

}  // namespace
