// Test support for the window front-end on a real X server: Xvfb, started for each test on a
// free display, with SDL's software renderer. The binary runs with an environment of its own;
// pictures are read back from the server; keys come from xdotool, and closing and foreign
// windows from the test's own X client. FrontEndOnXvfb drives the front-end in this process
// with pictures made for the purpose.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontend.h"
#include "platform/frontends/window/picture.h"
#include "platform/options.h"
#include "support/eventually.h"
#include "support/process.h"
#include "support/run_program.h"
#include "support/x_client.h"
#include "support/xvfb.h"

namespace test_support {

// What every run of the program gets of the test's environment: a plain PATH, and the
// sanitizers' settings, so a sanitized run judges the program as it judges the tests.
inline std::vector<std::string> base_environment() {
    std::vector<std::string> variables = {"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            variables.push_back(std::string(name) + "=" + value);
        }
    }
    return variables;
}

// A PNG file as a screenshot; empty when it cannot be read.
inline Screenshot read_png(const std::string& path) {
    Screenshot shot;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return shot;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return shot;
    }
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        shot.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    }
    return shot;
}

// The picture a headless run of the same command shows, as its snapshot (640 x 480, 4:3).
inline Screenshot headless_snapshot(const std::vector<std::string>& arguments,
                                    const std::string& folder) {
    const std::string path = folder + "/snapshot.png";
    Launch launch;
    launch.arguments = {"--display=headless", "--snapshot=" + path};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = base_environment();
    launch.clean_environment = true;
    Process run(launch);
    if (run.wait().shell_status() != 0) {
        return Screenshot{};
    }
    return read_png(path);
}

inline bool lit(uint32_t pixel) {
    return pixel != 0;
}

class WindowOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override { folder_ = temporary_folder(); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Starts the server, open to every user if asked, on a number that stays unanswered once
    // it ends if asked; false (and the test fails) if it cannot.
    bool start_server(int width, int height, bool every_user = false, bool stays_gone = false) {
        server_ = std::make_unique<Xvfb>(width, height, every_user, stays_gone);
        if (server_->display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        client_ = std::make_unique<XClient>(server_->display());
        if (!client_->connected()) {
            ADD_FAILURE() << "cannot connect to Xvfb on " << server_->display();
            return false;
        }
        return true;
    }

    // Ends the server; the test's own client goes first, since the X library ends a process
    // whose connection breaks.
    void stop_server() {
        client_.reset();
        server_->stop();
    }

    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> variables = base_environment();
        variables.push_back("SDL_RENDER_DRIVER=software");
        variables.push_back("DISPLAY=" + server_->display());
        variables.insert(variables.end(), more.begin(), more.end());
        return variables;
    }

    // The binary with these arguments, on the server, standard input empty.
    std::unique_ptr<Process> start(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& more_environment = {}) {
        Launch launch;
        launch.arguments = arguments;
        launch.environment = environment(more_environment);
        launch.clean_environment = true;
        return std::make_unique<Process>(launch);
    }

    // An X tool (xdotool, xev) on the server; whether it ran and succeeded.
    bool x_tool(const std::string& tool, const std::vector<std::string>& arguments) {
        Launch launch;
        launch.program = tool;
        launch.arguments = arguments;
        launch.environment = {"DISPLAY=" + server_->display()};
        return run(launch).ending.shell_status() == 0;
    }

    // The program's window once it is on the screen; 0 if it never came.
    XWindow program_window() {
        XWindow found = 0;
        eventually([&] { return (found = client_->find_program_window()) != 0; });
        return found;
    }

    // Sends a key with xdotool, to the window under test, as a user's press would come.
    void press(XWindow window, const char* key) {
        ASSERT_TRUE(
            x_tool("xdotool", {"windowfocus", "--sync", std::to_string(window), "key", key}))
            << "xdotool key " << key;
    }

    // Checks that the window shows the picture of the headless snapshot in the given area:
    // everything lit lies where the snapshot's lit pixels land in that area, scaled.
    void expect_picture_in(const platform::window::Area& area, const Screenshot& shot,
                           const Screenshot& snapshot, const std::string& label) {
        const platform::window::Area source = bounds_of(snapshot, lit);
        ASSERT_GT(source.width, 0) << label << ": the snapshot shows nothing";
        const platform::window::Area expected{
            area.x + source.x * area.width / 640, area.y + source.y * area.height / 480,
            (source.x + source.width) * area.width / 640 - source.x * area.width / 640,
            (source.y + source.height) * area.height / 480 - source.y * area.height / 480};
        const platform::window::Area shown = bounds_of(shot, lit);
        // A source pixel covers up to two output pixels here, and scaling may round either way.
        const int slack = 3;
        EXPECT_NEAR(shown.x, expected.x, slack)
            << label << ": shown " << describe(shown) << ", expected " << describe(expected);
        EXPECT_NEAR(shown.y, expected.y, slack)
            << label << ": shown " << describe(shown) << ", expected " << describe(expected);
        EXPECT_NEAR(shown.width, expected.width, slack) << label << ": shown " << describe(shown);
        EXPECT_NEAR(shown.height, expected.height, slack) << label << ": shown " << describe(shown);
    }

    std::string folder_;
    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<XClient> client_;
};

// A picture of a given height: background (index 0) red, a white block at the top left that
// would show any mirroring, and a palette the test may change. Whatever the test changes, the
// picture says all of it may have changed, as the adapter says after a change of mode.
struct MadePicture {
    explicit MadePicture(int height) : pixels(static_cast<size_t>(640) * height, 0) {
        picture.mode = height == 480 ? 18 : height == 350 ? 16 : 6;
        picture.width = 640;
        picture.height = height;
        picture.pixels = pixels.data();
        picture.colours[0] = platform::Rgb{255, 0, 0};
        picture.colours[1] = platform::Rgb{255, 255, 255};
        picture.serial = 1;
        picture.changes.whole = true;
        for (int y = 10; y < 40; ++y) {
            for (int x = 20; x < 80; ++x) {
                pixels[static_cast<size_t>(y) * 640 + x] = 1;
            }
        }
    }
    std::vector<uint8_t> pixels;
    platform::Picture picture{};
};

class FrontEndOnXvfb : public WindowOnXvfb {
  protected:
    void TearDown() override {
        if (front_end_) {
            front_end_->leave_graphics();
        }
        WindowOnXvfb::TearDown();
    }

    bool open(std::unique_ptr<platform::FrontEnd> front_end,
              platform::ScaleMode scale = platform::ScaleMode::nearest) {
        platform::Options options;
        options.scale = scale;
        return open(std::move(front_end), options);
    }

    bool open(std::unique_ptr<platform::FrontEnd> front_end, const platform::Options& options) {
        setenv("DISPLAY", server_->display().c_str(), 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XSCREENSAVER_WINDOW");
        std::string message;
        front_end_ = std::move(front_end);
        const bool opened = front_end_->open(options, message);
        EXPECT_TRUE(opened) << message;
        return opened;
    }

    // One frame of the scenes: shown, presented at the retrace, events taken in.
    void frame(const platform::Picture& picture) {
        front_end_->show(picture);
        front_end_->wait_for_retrace();
        front_end_->poll_keys(keyboard_, platform::KeyPoll::frame_end);
    }

    // Frames until the screenshot satisfies the condition; whether it did.
    bool frames_until(const platform::Picture& picture, XWindow window, Screenshot& shot,
                      const std::function<bool(const Screenshot&)>& condition) {
        return eventually([&] {
            frame(picture);
            shot = window != 0 ? client_->capture(window) : client_->capture_screen();
            return shot.width > 0 && condition(shot);
        });
    }

    std::unique_ptr<platform::FrontEnd> front_end_;
    platform::KeyboardBuffer keyboard_;
};

}  // namespace test_support
