// The window front-end on a real X server (support/window_on_xvfb.h): how the picture fills
// windows of every shape, and the ordinary ways a run ends.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/frontends/window/frame_rate.h"
#include "platform/frontends/window/session.h"
#include "platform/frontends/window/stretch.h"
#include "platform/frontends/window/window.h"
#include "support/window_on_xvfb.h"

namespace {

using namespace std::chrono_literals;
using platform::window::Area;
using platform::window::Size;
using namespace test_support;

// --- The binary ------------------------------------------------------------------------------

TEST_F(WindowOnXvfb, EveryAdapterFillsTheSameFourByThreeAreaWithCentredBars) {
    ASSERT_TRUE(start_server(1280, 800));
    struct Case {
        const char* adapter;
        int width, height;
        Area picture;  // 4:3, rounded to the pixel, centred
    };
    // Bars left and right, then above and below; the CGA's 200 lines stretched the most.
    const Case cases[] = {{"vga", 1000, 500, {166, 0, 667, 500}},
                          {"ega", 600, 700, {0, 125, 600, 450}},
                          {"cga", 900, 500, {116, 0, 667, 500}}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.adapter);
        const std::vector<std::string> arguments = {std::string("--adapter=") + sample.adapter,
                                                    "/S"};
        const Screenshot snapshot = headless_snapshot(arguments, folder_);
        ASSERT_EQ(snapshot.width, 640);
        std::vector<std::string> shown = {"--display=window"};
        shown.insert(shown.end(), arguments.begin(), arguments.end());
        auto program = start(shown);
        const XWindow window = program_window();
        ASSERT_NE(window, 0u) << program->error();
        client_->resize(window, sample.width, sample.height);
        Screenshot shot;
        // The adjustment screen waits for a key, so its picture stays until the test is done.
        const bool resized = eventually([&] {
            shot = client_->capture(window);
            return shot.width == sample.width && shot.height == sample.height &&
                   bounds_of(shot, lit).width > 0 && bounds_of(shot, lit).x >= sample.picture.x;
        });
        ASSERT_TRUE(resized) << "window " << shot.width << " x " << shot.height;
        // Wait for a second present, so what is read back is the picture at the new size.
        std::this_thread::sleep_for(100ms);
        shot = client_->capture(window);
        expect_picture_in(sample.picture, shot, snapshot, sample.adapter);
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait().shell_status(), 128 + SIGTERM);
    }
}

TEST_F(WindowOnXvfb, AKeyPressEndsTheScenesWithStatusZeroAndClosesTheWindow) {
    ASSERT_TRUE(start_server(1280, 800));
    auto program = start({"--display=window", "--seed=5"});
    const XWindow window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    // Let the scenes run a while, so the key meets a frame of theirs.
    ASSERT_TRUE(eventually([&] { return bounds_of(client_->capture(window), lit).width > 0; }));
    press(window, "space");
    EXPECT_EQ(program->wait().shell_status(), 0) << program->error();
    EXPECT_EQ(program->output(), "");
    EXPECT_EQ(program->error(), "");
    EXPECT_FALSE(client_->exists(window)) << "the window outlived the program";
}

TEST_F(WindowOnXvfb, ClosingTheWindowEndsTheProgramWithStatusZero) {
    ASSERT_TRUE(start_server(1280, 800));
    struct Case {
        const char* where;
        std::vector<std::string> arguments;
    };
    // In the scenes, and on the adjustment screen, where a key would only sound the bell.
    const Case cases[] = {{"scenes", {"--display=window", "--seed=5"}},
                          {"adjustment screen", {"--display=window", "/S"}}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.where);
        auto program = start(sample.arguments);
        const XWindow window = program_window();
        ASSERT_NE(window, 0u) << program->error();
        ASSERT_TRUE(eventually([&] { return bounds_of(client_->capture(window), lit).width > 0; }));
        client_->ask_to_close(window);
        EXPECT_EQ(program->wait().shell_status(), 0) << program->error();
        EXPECT_EQ(program->output(), "") << "no bell";
        EXPECT_FALSE(client_->exists(window));
    }
}

TEST_F(WindowOnXvfb, SignalsEndTheProgramWithTheWindowClosed) {
    ASSERT_TRUE(start_server(1280, 800));
    struct Case {
        int number;
        const char* where;
        std::vector<std::string> arguments;
    };
    // Between two retraces of the scenes, and while the adjustment screen waits for a key.
    const Case cases[] = {{SIGINT, "scenes", {"--display=window", "--seed=5"}},
                          {SIGTERM, "scenes", {"--display=window", "--seed=5"}},
                          {SIGHUP, "scenes", {"--display=window", "--seed=5"}},
                          {SIGTERM, "adjustment screen", {"--display=window", "/S"}}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(std::string(strsignal(sample.number)) + " in the " + sample.where);
        auto program = start(sample.arguments);
        const XWindow window = program_window();
        ASSERT_NE(window, 0u) << program->error();
        program->signal(sample.number);
        EXPECT_EQ(program->wait(2s).shell_status(), 128 + sample.number) << program->error();
        EXPECT_FALSE(client_->exists(window));
    }
}

TEST_F(WindowOnXvfb, KeepsThePaceWhileTheWindowIsHidden) {
    ASSERT_TRUE(start_server(1280, 800));
    const std::string trace = folder_ + "/trace.txt";
    const std::string log = folder_ + "/presents.txt";
    auto program =
        start({"--display=window", "--seed=5", "--fps=30", "--seconds=3", "--trace=" + trace},
              {"WIRESCAPE_PRESENT_LOG=" + log});
    const XWindow window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(x_tool("xdotool", {"windowunmap", std::to_string(window)}));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(x_tool("xdotool", {"windowmap", std::to_string(window)}));
    ASSERT_EQ(program->wait().shell_status(), 0) << program->error();

    // Three seconds of frames at 30 a second, the hidden half of them included: neither
    // stalled nor rushed while nothing was shown.
    std::istringstream lines(read_file(trace));
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        frames += line.rfind("key_waiting", 0) == 0 ? 1 : 0;
    }
    EXPECT_GE(frames, 70);
    EXPECT_LE(frames, 95);
    // Nothing was presented while hidden, and pictures came again once it was shown.
    std::istringstream presents(read_file(log));
    std::vector<int64_t> moments;
    for (int64_t moment = 0; presents >> moment;) {
        moments.push_back(moment);
    }
    ASSERT_GE(moments.size(), 2u);
    int64_t longest_gap = 0;
    size_t after_gap = 0;
    for (size_t i = 1; i < moments.size(); ++i) {
        if (moments[i] - moments[i - 1] > longest_gap) {
            longest_gap = moments[i] - moments[i - 1];
            after_gap = moments.size() - i;
        }
    }
    EXPECT_GE(longest_gap, 1'000'000'000);
    EXPECT_GE(after_gap, 10u) << "pictures after the window was shown again";
}

TEST_F(WindowOnXvfb, FullScreenCoversTheDisplayWithBarsBesideThePicture) {
    ASSERT_TRUE(start_server(1000, 500));
    const std::vector<std::string> arguments = {"--adapter=ega", "/S"};
    const Screenshot snapshot = headless_snapshot(arguments, folder_);
    ASSERT_EQ(snapshot.width, 640);
    auto program = start({"--display=fullscreen", "--adapter=ega", "/S"});
    const XWindow window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    int height = 0;
    EXPECT_EQ(client_->size_of(window, height), 1000);
    EXPECT_EQ(height, 500);
    // Where a window manager runs, it makes the window full screen because the window asks.
    const std::vector<std::string> states = client_->states(window);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN"), states.end());
    Screenshot shot;
    ASSERT_TRUE(eventually([&] {
        shot = client_->capture_screen();
        return bounds_of(shot, lit).width > 0;
    }));
    expect_picture_in(Area{166, 0, 667, 500}, shot, snapshot, "full screen");
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait().shell_status(), 128 + SIGTERM);
}

TEST_F(WindowOnXvfb, DrawsIntoAForeignWindowNamedByOptionOrScreenSaver) {
    ASSERT_TRUE(start_server(1280, 800));
    const Screenshot snapshot = headless_snapshot({"/S"}, folder_);
    ASSERT_EQ(snapshot.width, 640);
    for (bool by_option : {true, false}) {
        SCOPED_TRACE(by_option ? "--window-id" : "XSCREENSAVER_WINDOW");
        // Green, a colour the picture does not have, so that what the program drew, bars
        // included, shows against what it did not.
        const XWindow foreign = client_->make_window(800, 400, "screen saver", 0x00FF00);
        std::unique_ptr<Process> program =
            by_option ? start({"--display=window", "--window-id=" + std::to_string(foreign), "/S"})
                      : start({"/S"}, {"XSCREENSAVER_WINDOW=" + hexadecimal(foreign)});
        Screenshot shot;
        const bool drawn = eventually([&] {
            shot = client_->capture(foreign);
            return shot.width == 800 && shot.at(0, 0) == 0 && shot.at(799, 399) == 0;
        });
        ASSERT_TRUE(drawn) << program->error();
        // The bars are black: no green is left anywhere.
        EXPECT_EQ(bounds_of(shot, [](uint32_t pixel) { return pixel == 0x00FF00; }).width, 0);
        expect_picture_in(Area{133, 0, 533, 400}, shot, snapshot, "foreign window");
        EXPECT_EQ(client_->find_program_window(), 0u) << "a window of its own appeared";
        // Its owner makes it square: the picture follows, now with bars above and below.
        client_->resize(foreign, 400, 400);
        const bool followed = eventually([&] {
            shot = client_->capture(foreign);
            return shot.width == 400 && bounds_of(shot, lit).y >= 45;
        });
        ASSERT_TRUE(followed) << "the picture stayed where it was";
        expect_picture_in(Area{0, 50, 400, 300}, shot, snapshot, "resized foreign window");
        program->signal(SIGTERM);
        EXPECT_EQ(program->wait().shell_status(), 128 + SIGTERM);
        EXPECT_TRUE(client_->exists(foreign)) << "the foreign window is its owner's to close";
        client_->destroy(foreign);
    }
}

TEST_F(WindowOnXvfb, AForeignWindowThatIsNotThereIsAStartUpError) {
    ASSERT_TRUE(start_server(640, 480));
    const XWindow gone = client_->make_window(100, 100, "gone", 0);
    client_->destroy(gone);
    auto program = start({"--display=window", "--window-id=" + std::to_string(gone)});
    EXPECT_EQ(program->wait().shell_status(), 2);
    EXPECT_EQ(program->error(), "wirescape: no X window " + hexadecimal(gone) + "\n");
}

TEST_F(WindowOnXvfb, AutoChoosesTheWindowWhereADesktopAnswers) {
    ASSERT_TRUE(start_server(1280, 800));
    auto program = start({"--display=auto", "/S"});
    EXPECT_NE(program_window(), 0u) << program->error();
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait().shell_status(), 128 + SIGTERM);
}

TEST_F(WindowOnXvfb, NeverShowsMoreThanTheRetraceRateOfPictures) {
    ASSERT_TRUE(start_server(1280, 800));
    const std::string log = folder_ + "/presents.txt";
    auto program = start({"--display=window", "--seed=5", "--fps=30", "--seconds=2"},
                         {"WIRESCAPE_PRESENT_LOG=" + log});
    ASSERT_EQ(program->wait(10s).shell_status(), 0) << program->error();
    std::vector<int64_t> moments;
    std::istringstream lines(read_file(log));
    for (int64_t moment = 0; lines >> moment;) {
        moments.push_back(moment);
    }
    ASSERT_GE(moments.size(), 10u);
    // Over any second, at most 1.05 x 30 pictures (and one at its very end).
    for (size_t first = 0; first < moments.size(); ++first) {
        size_t within = 0;
        while (first + within < moments.size() &&
               moments[first + within] - moments[first] < 1'000'000'000) {
            ++within;
        }
        ASSERT_LE(within, 32u) << "from picture " << first;
    }
}

TEST(WindowWithoutDesktop, IsAStartUpErrorNamingWhatIsMissing) {
    Launch launch;
    launch.arguments = {"--display=window"};
    launch.environment = base_environment();
    launch.clean_environment = true;
    const ProcessRun ended = run(launch);
    EXPECT_EQ(ended.ending.shell_status(), 2);
    EXPECT_EQ(ended.error,
              "wirescape: no graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
}

bool red(uint32_t pixel) {
    return pixel == 0xFF0000;
}

TEST_F(FrontEndOnXvfb, EveryModeFillsTheFourByThreeAreaExactly) {
    struct Case {
        Size screen;
        Area area;
    };
    for (const Case& sample :
         {Case{{1000, 500}, {166, 0, 667, 500}}, Case{{700, 900}, {0, 187, 700, 525}}}) {
        const Size screen = sample.screen;
        const Area area = sample.area;
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        ASSERT_TRUE(start_server(screen.width, screen.height));
        ASSERT_TRUE(open(platform::make_fullscreen_front_end()));
        // One run through the modes, as mode changes come, on the same window.
        for (int height : {480, 350, 200}) {
            SCOPED_TRACE(height);
            MadePicture made(height);
            made.picture.serial = static_cast<uint64_t>(height);
            front_end_->enter_graphics(made.picture);
            Screenshot shot;
            ASSERT_TRUE(frames_until(made.picture, 0, shot, [&](const Screenshot& screenshot) {
                return bounds_of(screenshot, red).width > 0;
            }));
            const Area background = bounds_of(shot, red);
            EXPECT_EQ(describe(background), describe(area));
            // Bars black; inside only the picture's two colours, as nearest scaling keeps them.
            for (int y = 0; y < shot.height; ++y) {
                for (int x = 0; x < shot.width; ++x) {
                    const bool inside = x >= area.x && x < area.x + area.width && y >= area.y &&
                                        y < area.y + area.height;
                    const uint32_t pixel = shot.at(x, y);
                    if (inside ? pixel != 0xFF0000 && pixel != 0xFFFFFF : pixel != 0) {
                        FAIL() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel;
                    }
                }
            }
            // The white block at picture (20..79, 10..39) lands scaled at the top left.
            const Area block = bounds_of(shot, [](uint32_t pixel) { return pixel == 0xFFFFFF; });
            EXPECT_NEAR(block.x, area.x + 20 * area.width / 640, 1);
            EXPECT_NEAR(block.y, area.y + 10 * area.height / height, 1);
            EXPECT_NEAR(block.width, 60 * area.width / 640, 2);
            EXPECT_NEAR(block.height, 30 * area.height / height, 2);
        }
        front_end_->leave_graphics();
        front_end_.reset();
        client_.reset();
        server_.reset();
    }
}

TEST_F(FrontEndOnXvfb, ShrinkingThePictureLosesNoLine) {
    // A screen saver's preview window is often smaller than the picture: 400 x 300 here.
    ASSERT_TRUE(start_server(400, 300));
    ASSERT_TRUE(open(platform::make_fullscreen_front_end()));
    MadePicture made(480);
    std::fill(made.pixels.begin(), made.pixels.end(), uint8_t{0});
    std::vector<int> columns;
    for (int x = 3; x < 640; x += 7) {
        columns.push_back(x);
        for (int y = 0; y < 480; ++y) {
            made.pixels[static_cast<size_t>(y) * 640 + x] = 1;
        }
    }
    front_end_->enter_graphics(made.picture);
    Screenshot shot;
    ASSERT_TRUE(frames_until(made.picture, 0, shot, [](const Screenshot& screenshot) {
        return bounds_of(screenshot, red).width > 0;
    }));
    for (int x : columns) {
        // Where the line lands, something of it shows: it is dimmed, never dropped.
        const int landing = x * 400 / 640;
        bool seen = false;
        for (int near = std::max(0, landing - 1); near <= std::min(399, landing + 1); ++near) {
            seen = seen || shot.at(near, 150) != 0xFF0000;
        }
        EXPECT_TRUE(seen) << "the line at column " << x << " is gone";
    }
}

TEST_F(FrontEndOnXvfb, APaletteChangeRecoloursThePictureByTheNextScreenshot) {
    ASSERT_TRUE(start_server(1280, 800));
    ASSERT_TRUE(open(platform::make_window_front_end()));
    MadePicture made(480);
    front_end_->enter_graphics(made.picture);
    frame(made.picture);
    XWindow window = 0;
    ASSERT_TRUE(eventually([&] { return (window = client_->find_program_window()) != 0; }));
    Screenshot shot;
    ASSERT_TRUE(frames_until(made.picture, window, shot, [](const Screenshot& screenshot) {
        return screenshot.at(screenshot.width / 2, screenshot.height / 2) == 0xFF0000;
    }));
    // The default window: 960 x 720, the picture filling it.
    EXPECT_EQ(shot.width, 960);
    EXPECT_EQ(shot.height, 720);
    // Only the palette changes: the same pixels, now blue, by the very next picture.
    made.picture.colours[0] = platform::Rgb{0, 0, 255};
    made.picture.serial = 2;
    frame(made.picture);
    shot = client_->capture(window);
    EXPECT_EQ(shot.at(480, 360), 0x0000FFu);
    EXPECT_EQ(shot.at(0, 0), 0x0000FFu);
    EXPECT_EQ(shot.at(50 * 3 / 2, 20 * 3 / 2), 0xFFFFFFu) << "the white block stays white";
}

TEST_F(FrontEndOnXvfb, SharpScalingSmoothsOnlyWhatWholeFactorsLeave) {
    ASSERT_TRUE(start_server(1280, 800));
    // Mode 6 in the 960 x 720 window: 1.5 across, 3.6 down. Rows alternate red and white,
    // so every smoothed row between two shows as a blend of the two.
    MadePicture made(200);
    for (int y = 0; y < 200; y += 2) {
        std::fill_n(made.pixels.begin() + static_cast<ptrdiff_t>(y) * 640, 640, uint8_t{1});
    }
    struct Case {
        platform::ScaleMode scale;
        const char* name;
    };
    struct Blends {
        int rows = 0;     // rows of the output that blend red and white
        int longest = 0;  // the longest run of such rows one after another
    };
    std::vector<Blends> blends;
    for (const Case& sample :
         {Case{platform::ScaleMode::nearest, "nearest"}, Case{platform::ScaleMode::sharp, "sharp"},
          Case{platform::ScaleMode::smooth, "smooth"}}) {
        SCOPED_TRACE(sample.name);
        ASSERT_TRUE(open(platform::make_window_front_end(), sample.scale));
        front_end_->enter_graphics(made.picture);
        frame(made.picture);
        XWindow window = 0;
        ASSERT_TRUE(eventually([&] { return (window = client_->find_program_window()) != 0; }));
        Screenshot shot;
        ASSERT_TRUE(frames_until(made.picture, window, shot, [](const Screenshot& screenshot) {
            return screenshot.width == 960 && screenshot.at(480, 719) != 0;
        }));
        Blends found;
        for (int y = 0, run = 0; y < shot.height; ++y) {
            const uint32_t pixel = shot.at(480, y);
            run = pixel != 0xFF0000 && pixel != 0xFFFFFF ? run + 1 : 0;
            found.rows += run > 0 ? 1 : 0;
            found.longest = std::max(found.longest, run);
        }
        blends.push_back(found);
        front_end_->leave_graphics();
        front_end_.reset();
    }
    EXPECT_EQ(blends[0].rows, 0) << "nearest blends nothing";
    // Sharp enlarges 3 x without smoothing first, so only where two of the 200 rows meet does
    // the smoothing from 600 to 720 rows blend: a row or two each time, plain rows between.
    EXPECT_GT(blends[1].rows, 150);
    EXPECT_LE(blends[1].rows, 200 * 6 / 5 + 10);
    EXPECT_LE(blends[1].longest, 2);
    // Smoothing all the way from 200 to 720 rows blends nearly every one.
    EXPECT_GT(blends[2].rows, 600);
}

// What the screen should show of a picture drawn whole: the picture through its palette, scaled
// into the 4:3 area of an output of this size as the window's own scaling does for SDL's
// software renderer, which the tests ask for, bars black.
Screenshot drawn_whole(const platform::Picture& picture, platform::ScaleMode scale, Size output) {
    std::vector<uint32_t> converted(static_cast<size_t>(picture.width) * picture.height);
    platform::window::convert_picture(picture, {0, 0, picture.width, picture.height},
                                      converted.data(), picture.width * 4);
    const Area area = platform::window::fit_four_by_three(output.width, output.height);
    Screenshot shot;
    shot.width = output.width;
    shot.height = output.height;
    shot.pixels.assign(static_cast<size_t>(output.width) * output.height, 0);
    platform::window::Stretch(scale, platform::window::StretchRule::software_renderer, output, area,
                              picture.width, picture.height)
        .draw(converted.data(), area,
              shot.pixels.data() + static_cast<size_t>(area.y) * output.width + area.x,
              output.width * 4);
    for (uint32_t& pixel : shot.pixels) {
        pixel &= 0xFFFFFF;
    }
    return shot;
}

// A fan of lines that turns a step a frame: the last frame's lines erased, this frame's drawn,
// and now and then a colour changed, as the scenes do.
void turn_fan(platform::Adapter& adapter, int step) {
    const auto fan = [&](int at, int16_t colour) {
        for (int line = 0; line < 6; ++line) {
            adapter.set_draw_colour(colour != 0 ? static_cast<int16_t>(1 + line) : colour);
            const int x = 100 + (at * 7 + line * 80) % 440;
            adapter.move_to(static_cast<int16_t>(x), static_cast<int16_t>(40 + line * 9));
            adapter.line_to(static_cast<int16_t>(640 - x), static_cast<int16_t>(420 - line * 5));
        }
    };
    if (step > 0) {
        fan(step - 1, 0);
    }
    fan(step, 1);
    if (step % 7 == 3) {
        adapter.set_palette(static_cast<int16_t>(1 + step % 6), 0x3F0000u | uint32_t(step) << 8);
    }
}

// The fan turned through this many frames, each picture handed to frame as it is shown.
void turn_fan_frames(platform::Adapter& adapter, int frames,
                     const std::function<void(const platform::Picture&)>& frame) {
    for (int step = 0; step < frames; ++step) {
        turn_fan(adapter, step);
        frame(adapter.picture());
        adapter.mark_shown();
    }
}

TEST_F(FrontEndOnXvfb, PicturesDrawnWhereTheyChangedShowWhatTheWholeLastOneWould) {
    struct Case {
        const char* name;
        bool fullscreen;
        Size screen;
        platform::ScaleMode scale;
    };
    const Case cases[] = {
        {"full screen, bars beside, nearest", true, {1000, 500}, platform::ScaleMode::nearest},
        {"window, smooth", false, {1280, 800}, platform::ScaleMode::smooth},
        {"full screen, bars above and below, sharp", true, {700, 900}, platform::ScaleMode::sharp}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.name);
        ASSERT_TRUE(start_server(sample.screen.width, sample.screen.height));
        // White under the program's window, which the black of the bars and of what the
        // pictures never lit must cover, though none of it is ever drawn in the window.
        client_->make_window(sample.screen.width, sample.screen.height, "beneath", 0xFFFFFF);
        ASSERT_TRUE(open(sample.fullscreen ? platform::make_fullscreen_front_end()
                                           : platform::make_window_front_end(),
                         sample.scale));
        platform::Adapter adapter(platform::AdapterKind::vga);
        ASSERT_TRUE(adapter.select_mode(18));
        front_end_->enter_graphics(adapter.picture());
        turn_fan_frames(adapter, 40, [&](const platform::Picture& picture) { frame(picture); });
        const XWindow window = sample.fullscreen ? 0 : client_->find_program_window();
        const Screenshot shot = window != 0 ? client_->capture(window) : client_->capture_screen();
        const Size output = sample.fullscreen ? sample.screen : Size{960, 720};
        const Screenshot expected = drawn_whole(adapter.picture(), sample.scale, output);
        ASSERT_EQ(shot.width, expected.width);
        ASSERT_EQ(shot.height, expected.height);
        int wrong = 0;
        for (size_t i = 0; i < shot.pixels.size(); ++i) {
            wrong += shot.pixels[i] != expected.pixels[i] ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "pixels unlike the whole picture's";
        front_end_->leave_graphics();
        front_end_.reset();
        client_.reset();
        server_.reset();
    }
}

TEST_F(FrontEndOnXvfb, AWindowCoveredAndUncoveredShowsTheSamePictureAgain) {
    ASSERT_TRUE(start_server(1000, 500));
    ASSERT_TRUE(open(platform::make_fullscreen_front_end()));
    platform::Adapter adapter(platform::AdapterKind::vga);
    ASSERT_TRUE(adapter.select_mode(18));
    front_end_->enter_graphics(adapter.picture());
    turn_fan_frames(adapter, 10, [&](const platform::Picture& picture) { frame(picture); });
    // A white window over part of the picture and a bar, gone again: the picture stays the
    // same, so only the uncovering draws it again.
    client_->destroy(client_->make_window(600, 400, "over", 0xFFFFFF));
    const Screenshot expected =
        drawn_whole(adapter.picture(), platform::ScaleMode::nearest, Size{1000, 500});
    Screenshot shot;
    EXPECT_TRUE(frames_until(adapter.picture(), 0, shot, [&](const Screenshot& screenshot) {
        return screenshot.pixels == expected.pixels;
    })) << "what was covered is not the picture again";

    // Uncovered as a mode of another height comes: what stayed in view shows the old mode's
    // lines, and the new mode's picture is drawn over all of them.
    client_->destroy(client_->make_window(600, 400, "over", 0xFFFFFF));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    front_end_->poll_keys(keyboard_, platform::KeyPoll::frame_end);
    ASSERT_TRUE(adapter.select_mode(16));
    adapter.move_to(600, 300);
    adapter.line_to(630, 340);
    front_end_->enter_graphics(adapter.picture());
    frame(adapter.picture());
    const Screenshot lower =
        drawn_whole(adapter.picture(), platform::ScaleMode::nearest, Size{1000, 500});
    EXPECT_TRUE(lower.pixels == client_->capture_screen().pixels)
        << "the old mode's lines left in the new mode's picture";
}

TEST_F(FrontEndOnXvfb, AnUnchangedPictureIsNotPresentedAgain) {
    ASSERT_TRUE(start_server(1280, 800));
    const std::string log = folder_ + "/presents.txt";
    setenv("WIRESCAPE_PRESENT_LOG", log.c_str(), 1);
    const bool opened = open(platform::make_window_front_end());
    unsetenv("WIRESCAPE_PRESENT_LOG");
    ASSERT_TRUE(opened);
    MadePicture made(480);
    front_end_->enter_graphics(made.picture);
    // The window's first exposure may draw it again; after that the same picture stays.
    for (int step = 0; step < 10; ++step) {
        frame(made.picture);
    }
    const int64_t still_from = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    for (int step = 0; step < 20; ++step) {
        frame(made.picture);
    }
    const int64_t changed_at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    made.picture.serial = 2;
    made.picture.colours[0] = platform::Rgb{0, 0, 255};
    for (int step = 0; step < 5; ++step) {
        frame(made.picture);
    }
    front_end_->leave_graphics();
    std::vector<int64_t> moments;
    std::istringstream lines(read_file(log));
    for (int64_t moment = 0; lines >> moment;) {
        moments.push_back(moment);
    }
    ASSERT_FALSE(moments.empty());
    EXPECT_EQ(
        std::count_if(moments.begin(), moments.end(),
                      [&](int64_t moment) { return moment >= still_from && moment < changed_at; }),
        0)
        << "twenty frames of the same picture";
    EXPECT_EQ(std::count_if(moments.begin(), moments.end(),
                            [&](int64_t moment) { return moment >= changed_at; }),
              1)
        << "five frames of a changed picture";
}

// Mesa's OpenGL drivers, once loaded, stay to the process's end: what they keep for the
// process's life is then seen by LeakSanitizer as theirs (tools/lsan-suppressions.txt), not as
// an unloaded library's, which no suppression can name.
void keep_opengl_drivers_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) {
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

TEST_F(WindowOnXvfb, ARendererThatDrawsOnTheCpuGivesWayToTheWindowsOwnPixels) {
    ASSERT_TRUE(start_server(640, 480));
    setenv("DISPLAY", server_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // SDL's own choice, its software renderer by name, and OpenGL by name: on Xvfb, Mesa's
    // llvmpipe, which says it draws on the CPU. The window's pixels are scaled as the renderer
    // that would have drawn them scaled them.
    using platform::window::StretchRule;
    const std::pair<const char*, StretchRule> renderers[] = {
        {"", StretchRule::llvmpipe},
        {"software", StretchRule::software_renderer},
        {"opengl", StretchRule::llvmpipe}};
    for (const auto& [renderer, rule] : renderers) {
        SCOPED_TRACE(*renderer != '\0' ? renderer : "SDL's choice");
        setenv("SDL_RENDER_DRIVER", renderer, 1);
        platform::window::Session session;
        std::string message;
        ASSERT_TRUE(session.start(false, 0, message)) << message;
        keep_opengl_drivers_loaded();
        EXPECT_EQ(session.renderer(), nullptr);
        EXPECT_EQ(session.stretch_rule(), rule);
        EXPECT_NE(SDL_GetWindowSurface(session.window()), nullptr) << SDL_GetError();
        session.stop();
    }
    unsetenv("SDL_RENDER_DRIVER");
}

// The figure the corner shows, read back by matching every figure's digits; -1 for none.
// Inside the figure's box its digits are white on black; beyond it, as far as the box of the
// widest figure reaches, nothing is white.
int frame_rate_shown(const Screenshot& shot) {
    const Area reach = platform::window::frame_rate_layout(9999, shot.height).box;
    const auto inside = [](const Area& area, int x, int y) {
        return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
    };
    for (int figure = 0; figure <= 999; ++figure) {
        const platform::window::FrameRateLayout layout =
            platform::window::frame_rate_layout(figure, shot.height);
        bool matches = true;
        for (int y = reach.y; matches && y < reach.y + reach.height; ++y) {
            for (int x = reach.x; matches && x < reach.x + reach.width; ++x) {
                const bool lit_here =
                    std::any_of(layout.lit.begin(), layout.lit.end(),
                                [&](const Area& area) { return inside(area, x, y); });
                const uint32_t pixel = shot.at(x, y);
                matches = inside(layout.box, x, y) ? pixel == (lit_here ? 0xFFFFFFu : 0u)
                                                   : pixel != 0xFFFFFFu;
            }
        }
        if (matches) {
            return figure;
        }
    }
    return -1;
}

TEST_F(FrontEndOnXvfb, TheFrameRateShowsInTheCornerOfTheWindowOnlyWhenAsked) {
    struct Case {
        const char* where;
        bool fullscreen;  // 1280 x 800, the corner in the bar; else 960 x 720, over the picture
        bool asked;
    };
    const Case cases[] = {{"beside the picture", true, true},
                          {"over the picture", false, true},
                          {"not asked, over the picture", false, false}};
    ASSERT_TRUE(start_server(1280, 800));
    // All red, so that the only white there can be is the figure's.
    MadePicture made(480);
    std::fill(made.pixels.begin(), made.pixels.end(), uint8_t{0});
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.where);
        platform::Options options;
        options.show_frame_rate = sample.asked;
        ASSERT_TRUE(open(sample.fullscreen ? platform::make_fullscreen_front_end()
                                           : platform::make_window_front_end(),
                         options));
        front_end_->enter_graphics(made.picture);
        frame(made.picture);
        XWindow window = 0;
        if (!sample.fullscreen) {
            ASSERT_TRUE(eventually([&] { return (window = client_->find_program_window()) != 0; }));
        }
        // Over a second of frames at the retrace, 60 a second, and then the corner.
        const auto until = std::chrono::steady_clock::now() + 1150ms;
        while (std::chrono::steady_clock::now() < until) {
            frame(made.picture);
        }
        const Screenshot shot = window != 0 ? client_->capture(window) : client_->capture_screen();
        ASSERT_GT(shot.width, 0);
        // Below the figure's place: the bar, or the picture.
        EXPECT_EQ(shot.at(2, 40), sample.fullscreen ? 0u : 0xFF0000u);
        if (sample.asked) {
            // Never more than the retrace's 60 pictures; a busy machine may show fewer.
            const int shown = frame_rate_shown(shot);
            EXPECT_GE(shown, 30);
            EXPECT_LE(shown, 62);
        } else {
            EXPECT_EQ(bounds_of(shot, [](uint32_t pixel) { return pixel == 0xFFFFFF; }).width, 0)
                << "white where the picture has none";
        }
        front_end_->leave_graphics();
        front_end_.reset();
    }
}

TEST_F(WindowOnXvfb, TheFrameRateShowsOverThePictureButNeverInTheSnapshot) {
    // A bare --fps asks for the figure; a build whose options do not know it refuses it.
    const ProgramRun probe = run_program({"--display=headless", "--seconds=1", "--fps"});
    if (probe.status == 2) {
        GTEST_SKIP() << "this build has no bare --fps: " << probe.error;
    }
    ASSERT_EQ(probe.status, 0) << probe.error;
    ASSERT_TRUE(start_server(1280, 800));
    const std::string snapshot_path = folder_ + "/snapshot.png";
    auto program = start({"--display=window", "--seed=5", "--snapshot=" + snapshot_path, "--fps"});
    const XWindow window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    // The window is 4:3 and the picture fills it, so the figure is drawn over the picture.
    Screenshot shot;
    int shown = -1;
    ASSERT_TRUE(eventually([&] {
        shot = client_->capture(window);
        return shot.width > 0 && (shown = frame_rate_shown(shot)) >= 0;
    })) << "no figure in the corner";
    EXPECT_LE(shown, 62);
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait().shell_status(), 128 + SIGTERM);
    // Where the figure's box lies over the picture, the snapshot has only the picture's own
    // pixels, which are dark there.
    const Screenshot snapshot = read_png(snapshot_path);
    ASSERT_EQ(snapshot.width, 640);
    const Area box = platform::window::frame_rate_layout(shown, shot.height).box;
    Screenshot corner;
    corner.width = (box.x + box.width) * 640 / shot.width + 1;
    corner.height = (box.y + box.height) * 480 / shot.height + 1;
    for (int y = 0; y < corner.height; ++y) {
        for (int x = 0; x < corner.width; ++x) {
            corner.pixels.push_back(snapshot.at(x, y));
        }
    }
    EXPECT_EQ(bounds_of(corner, lit).width, 0) << "the figure is in the snapshot";
}

}  // namespace
