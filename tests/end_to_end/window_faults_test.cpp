// The window front-end when what it draws on goes away under it: the desktop, the connection
// to the X server, the window. Each ends the run at once, with what was asked for written.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontends/window/window.h"
#include "support/window_on_xvfb.h"

namespace {

using namespace test_support;

TEST_F(FrontEndOnXvfb, ADesktopGoneBeforeTheNextGraphicsModeEndsTheRunWithItsMessage) {
    ASSERT_TRUE(start_server(640, 480));
    ASSERT_TRUE(open(platform::make_window_front_end()));
    MadePicture made(480);
    front_end_->enter_graphics(made.picture);
    frame(made.picture);
    front_end_->leave_graphics();
    stop_server();
    // One line saying why, and the run's end, rather than a program drawing into nothing.
    EXPECT_EXIT(front_end_->enter_graphics(made.picture), testing::ExitedWithCode(1),
                "^wirescape: cannot reach the graphical desktop on DISPLAY=:[0-9]+: [^\n]+\n$");
}

}  // namespace
