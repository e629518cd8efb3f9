// The window front-end when what it draws on goes away under it: the desktop, the connection
// to the X server, the window. Each ends the run at once, with what was asked for written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontends/window/window.h"
#include "support/window_on_xvfb.h"

namespace {

using namespace test_support;

TEST_F(FrontEndOnXvfb, ADesktopGoneBeforeTheNextGraphicsModeEndsTheRunWithItsMessage) {
    // On a number no server started beside this test takes once this one has ended.
    ASSERT_TRUE(start_server(640, 480, false, true));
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

// What a run that was asked for a trace and a snapshot leaves behind.
struct Outputs {
    std::string trace_path, snapshot_path;
    std::vector<std::string> arguments() const {
        return {"--trace=" + trace_path, "--snapshot=" + snapshot_path};
    }
    // The trace holds whole lines, and the snapshot is the picture the display showed.
    void expect_finished() const {
        const std::string trace = read_file(trace_path);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), '\n') << "the trace ends in the middle of a line";
        const Screenshot snapshot = read_png(snapshot_path);
        EXPECT_EQ(snapshot.width, 640);
        EXPECT_EQ(snapshot.height, 480);
    }
};

class WindowGoingAway : public WindowOnXvfb {
  protected:
    Outputs outputs() const { return {folder_ + "/trace.txt", folder_ + "/snapshot.png"}; }

    // The binary with a window of its own, once its picture is on the screen. Whatever an
    // earlier run left is gone first, so the outputs found later are this run's.
    std::unique_ptr<Process> start_shown(const std::vector<std::string>& arguments,
                                         XWindow& window) {
        std::filesystem::remove(outputs().trace_path);
        std::filesystem::remove(outputs().snapshot_path);
        std::vector<std::string> all = {"--display=window", "--seed=5"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto program = start(all);
        window = program_window();
        EXPECT_NE(window, 0u) << program->error();
        EXPECT_TRUE(eventually([&] { return bounds_of(client_->capture(window), lit).width > 0; }));
        return program;
    }
};

TEST_F(WindowGoingAway, ALostDisplayEndsTheRunWithOneLineAndTheOutputsFinished) {
    struct Case {
        const char* what;
        const char* switches;  // in the scenes, or on the adjustment screen's key wait
        bool server_ends;      // the server ends, or the program's connection is killed
    };
    const Case cases[] = {{"the server ends, in the scenes", "", true},
                          {"the server ends, on the adjustment screen", "/S", true},
                          {"xdotool windowkill, in the scenes", "", false}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        ASSERT_TRUE(start_server(1280, 800));
        std::vector<std::string> arguments = outputs().arguments();
        if (*sample.switches != '\0') {
            arguments.push_back(sample.switches);
        }
        XWindow window = 0;
        auto program = start_shown(arguments, window);
        ASSERT_NE(window, 0u);
        ASSERT_FALSE(program->wait(std::chrono::milliseconds(0)).ended) << program->error();
        if (sample.server_ends) {
            stop_server();
        } else {
            ASSERT_TRUE(x_tool("xdotool", {"windowkill", std::to_string(window)}));
        }
        // Ended at once: neither spinning on the dead connection nor waiting for a signal.
        const Ending ending = program->wait(std::chrono::seconds(2));
        ASSERT_TRUE(ending.ended) << "still running two seconds after the display went";
        EXPECT_FALSE(ending.killed_by_signal()) << "signal " << ending.signal;
        EXPECT_EQ(ending.exit_status, 1);
        EXPECT_EQ(program->error(), "wirescape: lost the connection to the display\n");
        outputs().expect_finished();
        program.reset();
        client_.reset();
        server_.reset();
    }
}

TEST_F(WindowGoingAway, AWindowDestroyedByAnotherClientEndsTheRunAsClosingItDoes) {
    ASSERT_TRUE(start_server(1280, 800));
    for (const char* switches : {"", "/S"}) {
        SCOPED_TRACE(*switches != '\0' ? "on the adjustment screen" : "in the scenes");
        std::vector<std::string> arguments = outputs().arguments();
        if (*switches != '\0') {
            arguments.push_back(switches);
        }
        XWindow window = 0;
        auto program = start_shown(arguments, window);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(x_tool("xdotool", {"windowclose", std::to_string(window)}));
        const Ending ending = program->wait(std::chrono::seconds(2));
        EXPECT_EQ(ending.shell_status(), 0) << program->error();
        EXPECT_EQ(program->error(), "");
        outputs().expect_finished();
    }
}

TEST_F(WindowGoingAway, AForeignWindowThatGoesAwayEndsTheRunWithinASecond) {
    ASSERT_TRUE(start_server(1280, 800));
    // Drawn into by --window-id, and the window destroyed by its owner.
    {
        SCOPED_TRACE("destroyed by its owner");
        const XWindow foreign = client_->make_window(400, 300, "screen saver", 0x00FF00);
        auto program =
            start({"--display=window", "--seed=5", "--window-id=" + std::to_string(foreign)});
        ASSERT_TRUE(eventually([&] { return client_->capture(foreign).at(0, 0) == 0; }))
            << program->error();
        client_->destroy(foreign);
        EXPECT_EQ(program->wait(std::chrono::seconds(1)).shell_status(), 0) << program->error();
        EXPECT_EQ(program->error(), "");
    }
    // A screen saver's daemon killed with -9: the server destroys the window it made, and the
    // screen saver must not outlive it.
    {
        SCOPED_TRACE("its owner killed");
        Launch daemon;
        daemon.program = "xev";
        daemon.arguments = {"-geometry", "400x300"};
        daemon.environment = {"DISPLAY=" + server_->display()};
        Process owner(daemon);
        XWindow foreign = 0;
        ASSERT_TRUE(eventually([&] {
            return (foreign = client_->find_window("Event Tester")) != 0;
        })) << "xev made no window";
        auto program = start({"--seed=5"}, {"XSCREENSAVER_WINDOW=" + hexadecimal(foreign)});
        ASSERT_TRUE(eventually([&] { return client_->capture(foreign).at(0, 0) == 0; }))
            << program->error();
        owner.signal(SIGKILL);
        owner.wait_to_end();
        EXPECT_EQ(program->wait(std::chrono::seconds(1)).shell_status(), 0) << program->error();
        EXPECT_EQ(program->error(), "");
    }
}

}  // namespace
