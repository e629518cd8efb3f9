// Which existing X window the picture goes into: --window-id, else XSCREENSAVER_WINDOW.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/frontends/window/foreign_window.h"

namespace {

using platform::window::foreign_window_id;

TEST(ForeignWindow, TheOptionComesFirstThenTheScreenSaversVariable) {
    struct Case {
        uint64_t option;
        const char* variable;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, nullptr, 0},  // neither: a window of our own
        {0, "", 0},       // set but empty, as some daemons leave it
        {0x2a00007, "0x1400003", 0x2a00007},
        {0, "0x2A00007", 0x2a00007},  // as the daemons write it
        {0, "44040199", 44040199},    // decimal
        {77, "not a window", 77},     // the option wins, and the variable is not read
    };
    for (const Case& sample : cases) {
        uint64_t id = 12345;
        std::string message;
        EXPECT_TRUE(foreign_window_id(sample.option, sample.variable, id, message))
            << (sample.variable != nullptr ? sample.variable : "(unset)");
        EXPECT_EQ(id, sample.expected)
            << (sample.variable != nullptr ? sample.variable : "(unset)");
        EXPECT_EQ(message, "");
    }
}

TEST(ForeignWindow, AVariableThatIsNoWindowIdIsAnError) {
    for (const char* variable :
         {"window", "0", "-5", "+5", "0x", "12 ", "0x2a00007z", "99999999999999999999999"}) {
        uint64_t id = 0;
        std::string message;
        EXPECT_FALSE(foreign_window_id(0, variable, id, message)) << variable;
        EXPECT_EQ(message,
                  std::string("XSCREENSAVER_WINDOW is not a window id: '") + variable + "'");
    }
}

TEST(ForeignWindow, AnIdBeyondWhatXGivesOutIsNoWindow) {
    std::string message;
    EXPECT_FALSE(platform::window::x11_window_exists(0x100000000ull, message));
    EXPECT_EQ(message, "no X window 0x100000000");
}

}  // namespace
