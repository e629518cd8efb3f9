// The window front-end on a real X server: Xvfb, started for each test on a free display, with
// SDL's software renderer. Pictures are read back from the server; keys come from xdotool, and
// closing and foreign windows from an X client of the test's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/adapter.h"
#include "platform/frontends/window/picture.h"
#include "platform/frontends/window/window.h"
#include "platform/options.h"
#include "support/png_file.h"

// Last, and kept last: the X headers define None, Bool, True and False as macros, which would
// break the test framework's own names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

using namespace std::chrono_literals;
using platform::window::Area;
using platform::window::Size;

// Polls until the condition holds or the time is up; whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A virtual X server of a given size on a display number it picks itself (-displayfd), so
// tests running side by side never meet. Stopped when the test ends, whatever happened.
class Xvfb {
  public:
    Xvfb(int width, int height) {
        int report[2];
        if (pipe(report) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            close(report[0]);
            const std::string descriptor = std::to_string(report[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]);
        // The server writes its display number once it is ready for clients.
        pollfd ready{report[0], POLLIN, 0};
        std::string number;
        while (pid_ > 0 && poll(&ready, 1, 10000) == 1) {
            char byte = 0;
            if (read(report[0], &byte, 1) != 1 || byte == '\n') {
                break;
            }
            number += byte;
        }
        close(report[0]);
        if (!number.empty()) {
            display_ = ":" + number;
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A picture read back from the server, 0xRRGGBB a pixel.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The smallest rectangle holding every pixel the predicate picks; width 0 when none is.
Area bounds_of(const Screenshot& shot, const std::function<bool(uint32_t)>& picked) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (picked(shot.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return Area{0, 0, 0, 0};
    }
    return Area{left, top, right - left + 1, bottom - top + 1};
}

std::string describe(const Area& area) {
    return std::to_string(area.width) + " x " + std::to_string(area.height) + " at (" +
           std::to_string(area.x) + ", " + std::to_string(area.y) + ")";
}

// The test's own X client, through the X library loaded as SDL loads it.
class XClient {
  public:
    explicit XClient(const std::string& display_name) {
        library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            return;
        }
        load(open_display_, "XOpenDisplay");
        load(close_display_, "XCloseDisplay");
        load(default_root_, "XDefaultRootWindow");
        load(query_tree_, "XQueryTree");
        load(fetch_name_, "XFetchName");
        load(free_, "XFree");
        load(get_attributes_, "XGetWindowAttributes");
        load(get_image_, "XGetImage");
        load(create_window_, "XCreateSimpleWindow");
        load(map_window_, "XMapWindow");
        load(destroy_window_, "XDestroyWindow");
        load(resize_window_, "XResizeWindow");
        load(store_name_, "XStoreName");
        load(sync_, "XSync");
        load(intern_atom_, "XInternAtom");
        load(send_event_, "XSendEvent");
        load(set_error_handler_, "XSetErrorHandler");
        if (open_display_ != nullptr) {
            display_ = open_display_(display_name.c_str());
        }
        if (display_ != nullptr && set_error_handler_ != nullptr) {
            // A window that went away between two questions is an answer, not a reason to end
            // the test process.
            set_error_handler_([](Display*, XErrorEvent*) { return 0; });
        }
    }
    ~XClient() {
        if (display_ != nullptr) {
            close_display_(display_);
        }
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The program's window: a viewable top-level window named as the program is.
    Window find_program_window() {
        Window root_return = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (query_tree_(display_, default_root_(display_), &root_return, &parent, &children,
                        &count) != 0) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                if (fetch_name_(display_, children[i], &name) != 0 && name != nullptr) {
                    if (std::strcmp(name, "wirescape") == 0 && viewable(children[i])) {
                        found = children[i];
                    }
                    free_(name);
                }
            }
            if (children != nullptr) {
                free_(children);
            }
        }
        return found;
    }

    bool exists(Window window) {
        XWindowAttributes attributes{};
        const bool answered = get_attributes_(display_, window, &attributes) != 0;
        sync_(display_, False);
        return answered;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes{};
        return get_attributes_(display_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    Screenshot capture(Window window) {
        Screenshot shot;
        XWindowAttributes attributes{};
        if (get_attributes_(display_, window, &attributes) == 0) {
            return shot;
        }
        sync_(display_, False);
        XImage* image = get_image_(display_, window, 0, 0, attributes.width, attributes.height,
                                   AllPlanes, ZPixmap);
        if (image == nullptr) {
            return shot;
        }
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                shot.pixels[static_cast<size_t>(y) * shot.width + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
            }
        }
        XDestroyImage(image);
        return shot;
    }

    Screenshot capture_screen() { return capture(default_root_(display_)); }

    Window make_window(int width, int height, const char* name, uint32_t background) {
        const Window window = create_window_(display_, default_root_(display_), 0, 0, width, height,
                                             0, 0, background);
        store_name_(display_, window, name);
        map_window_(display_, window);
        sync_(display_, False);
        return window;
    }

    void destroy(Window window) {
        destroy_window_(display_, window);
        sync_(display_, False);
    }

    void resize(Window window, int width, int height) {
        resize_window_(display_, window, width, height);
        sync_(display_, False);
    }

    int size_of(Window window, int& height) {
        XWindowAttributes attributes{};
        get_attributes_(display_, window, &attributes);
        height = attributes.height;
        return attributes.width;
    }

    // What a window manager sends when the user closes the window.
    void ask_to_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = intern_atom_(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(intern_atom_(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        send_event_(display_, window, False, NoEventMask, &event);
        sync_(display_, False);
    }

  private:
    template <typename Function>
    void load(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(library_, name));
    }

    void* library_ = nullptr;
    Display* display_ = nullptr;
    decltype(&XOpenDisplay) open_display_ = nullptr;
    decltype(&XCloseDisplay) close_display_ = nullptr;
    decltype(&XDefaultRootWindow) default_root_ = nullptr;
    decltype(&XQueryTree) query_tree_ = nullptr;
    decltype(&XFetchName) fetch_name_ = nullptr;
    decltype(&XFree) free_ = nullptr;
    decltype(&XGetWindowAttributes) get_attributes_ = nullptr;
    decltype(&XGetImage) get_image_ = nullptr;
    decltype(&XCreateSimpleWindow) create_window_ = nullptr;
    decltype(&XMapWindow) map_window_ = nullptr;
    decltype(&XDestroyWindow) destroy_window_ = nullptr;
    decltype(&XResizeWindow) resize_window_ = nullptr;
    decltype(&XStoreName) store_name_ = nullptr;
    decltype(&XSync) sync_ = nullptr;
    decltype(&XInternAtom) intern_atom_ = nullptr;
    decltype(&XSendEvent) send_event_ = nullptr;
    decltype(&XSetErrorHandler) set_error_handler_ = nullptr;
};

std::string hexadecimal(Window window) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
}

// The real binary, started with its own environment, standard input closed, its output kept
// in files; killed when the test ends if it is still running.
class Program {
  public:
    Program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& folder)
        : output_(folder + "/output.txt"), error_(folder + "/error.txt") {
        pid_ = fork();
        if (pid_ == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            dup2(nothing, 0);
            const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(error_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<std::string> argument_copies = {WIRESCAPE_BINARY};
            argument_copies.insert(argument_copies.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& argument : argument_copies) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            std::vector<std::string> environment_copies = environment;
            std::vector<char*> envp;
            for (std::string& variable : environment_copies) {
                envp.push_back(variable.data());
            }
            envp.push_back(nullptr);
            execve(WIRESCAPE_BINARY, argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void signal(int number) { kill(pid_, number); }

    // The exit status (128 + signal for a signal), or nothing if still running at the limit.
    std::optional<int> wait(std::chrono::milliseconds limit = 5s) {
        eventually(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return status_.has_value();
            },
            limit);
        return status_;
    }

    std::string output() const { return read_file(output_); }
    std::string error() const { return read_file(error_); }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string output_, error_;
};

// What every run of the program gets of the test's environment: a plain PATH, and the
// sanitizers' settings, so a sanitized run judges the program as it judges the tests.
std::vector<std::string> base_environment() {
    std::vector<std::string> variables = {"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            variables.push_back(std::string(name) + "=" + value);
        }
    }
    return variables;
}

// The picture a headless run of the same command shows, as its snapshot (640 x 480, 4:3).
Screenshot headless_snapshot(const std::vector<std::string>& arguments, const std::string& folder) {
    const std::string path = folder + "/snapshot.png";
    std::vector<std::string> headless = {"--display=headless", "--snapshot=" + path};
    headless.insert(headless.end(), arguments.begin(), arguments.end());
    Program run(headless, base_environment(), folder);
    Screenshot shot;
    if (run.wait() != 0) {
        return shot;
    }
    test_support::RgbImage image;
    std::string error;
    if (!test_support::read_png_rgb(path, image, error)) {
        return shot;
    }
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    const std::vector<uint8_t>& rgb = image.rgb;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        shot.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    }
    return shot;
}

bool lit(uint32_t pixel) {
    return pixel != 0;
}

class WindowOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/wirescape-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + folder_ + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }

    // Starts the server; false (and the test fails) if it cannot.
    bool start_server(int width, int height) {
        server_ = std::make_unique<Xvfb>(width, height);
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

    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> variables = base_environment();
        variables.push_back("SDL_RENDER_DRIVER=software");
        variables.push_back("DISPLAY=" + server_->display());
        variables.insert(variables.end(), more.begin(), more.end());
        return variables;
    }

    std::unique_ptr<Program> start(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& more_environment = {}) {
        return std::make_unique<Program>(arguments, environment(more_environment), folder_);
    }

    // The program's window once it is on the screen; 0 if it never came.
    Window program_window() {
        Window found = 0;
        eventually([&] { return (found = client_->find_program_window()) != 0; });
        return found;
    }

    // Sends a key with xdotool, to the window under test, as a user's press would come.
    void press(Window window, const char* key) {
        const std::string command = "DISPLAY=" + server_->display() +
                                    " xdotool windowfocus --sync " + std::to_string(window) +
                                    " key " + key + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Checks that the window shows the picture of the headless snapshot in the given area:
    // everything lit lies where the snapshot's lit pixels land in that area, scaled.
    void expect_picture_in(const Area& area, const Screenshot& shot, const Screenshot& snapshot,
                           const std::string& label) {
        const Area source = bounds_of(snapshot, lit);
        ASSERT_GT(source.width, 0) << label << ": the snapshot shows nothing";
        const Area expected{
            area.x + source.x * area.width / 640, area.y + source.y * area.height / 480,
            (source.x + source.width) * area.width / 640 - source.x * area.width / 640,
            (source.y + source.height) * area.height / 480 - source.y * area.height / 480};
        const Area shown = bounds_of(shot, lit);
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
        const Window window = program_window();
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
        EXPECT_EQ(program->wait(), 128 + SIGTERM);
    }
}

TEST_F(WindowOnXvfb, AKeyPressEndsTheScenesWithStatusZeroAndClosesTheWindow) {
    ASSERT_TRUE(start_server(1280, 800));
    auto program = start({"--display=window", "--seed=5"});
    const Window window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    // Let the scenes run a while, so the key meets a frame of theirs.
    ASSERT_TRUE(eventually([&] { return bounds_of(client_->capture(window), lit).width > 0; }));
    press(window, "space");
    EXPECT_EQ(program->wait(), 0) << program->error();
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
        const Window window = program_window();
        ASSERT_NE(window, 0u) << program->error();
        ASSERT_TRUE(eventually([&] { return bounds_of(client_->capture(window), lit).width > 0; }));
        client_->ask_to_close(window);
        EXPECT_EQ(program->wait(), 0) << program->error();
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
        const Window window = program_window();
        ASSERT_NE(window, 0u) << program->error();
        program->signal(sample.number);
        EXPECT_EQ(program->wait(2s), 128 + sample.number) << program->error();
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
    const Window window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    const std::string xdotool = "DISPLAY=" + server_->display() + " xdotool ";
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(std::system((xdotool + "windowunmap " + std::to_string(window)).c_str()), 0);
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(std::system((xdotool + "windowmap " + std::to_string(window)).c_str()), 0);
    ASSERT_EQ(program->wait(), 0) << program->error();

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
    const Window window = program_window();
    ASSERT_NE(window, 0u) << program->error();
    int height = 0;
    EXPECT_EQ(client_->size_of(window, height), 1000);
    EXPECT_EQ(height, 500);
    Screenshot shot;
    ASSERT_TRUE(eventually([&] {
        shot = client_->capture_screen();
        return bounds_of(shot, lit).width > 0;
    }));
    expect_picture_in(Area{166, 0, 667, 500}, shot, snapshot, "full screen");
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(), 128 + SIGTERM);
}

TEST_F(WindowOnXvfb, DrawsIntoAForeignWindowNamedByOptionOrScreenSaver) {
    ASSERT_TRUE(start_server(1280, 800));
    const Screenshot snapshot = headless_snapshot({"/S"}, folder_);
    ASSERT_EQ(snapshot.width, 640);
    for (bool by_option : {true, false}) {
        SCOPED_TRACE(by_option ? "--window-id" : "XSCREENSAVER_WINDOW");
        // Green, a colour the picture does not have, so that what the program drew, bars
        // included, shows against what it did not.
        const Window foreign = client_->make_window(800, 400, "screen saver", 0x00FF00);
        std::unique_ptr<Program> program =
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
        EXPECT_EQ(program->wait(), 128 + SIGTERM);
        EXPECT_TRUE(client_->exists(foreign)) << "the foreign window is its owner's to close";
        client_->destroy(foreign);
    }
}

TEST_F(WindowOnXvfb, AForeignWindowThatIsNotThereIsAStartUpError) {
    ASSERT_TRUE(start_server(640, 480));
    const Window gone = client_->make_window(100, 100, "gone", 0);
    client_->destroy(gone);
    auto program = start({"--display=window", "--window-id=" + std::to_string(gone)});
    EXPECT_EQ(program->wait(), 2);
    EXPECT_EQ(program->error(), "wirescape: no X window " + hexadecimal(gone) + "\n");
}

TEST_F(WindowOnXvfb, AutoChoosesTheWindowWhereADesktopAnswers) {
    ASSERT_TRUE(start_server(1280, 800));
    auto program = start({"--display=auto", "/S"});
    EXPECT_NE(program_window(), 0u) << program->error();
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(), 128 + SIGTERM);
}

TEST_F(WindowOnXvfb, NeverShowsMoreThanTheRetraceRateOfPictures) {
    ASSERT_TRUE(start_server(1280, 800));
    const std::string log = folder_ + "/presents.txt";
    auto program = start({"--display=window", "--seed=5", "--fps=30", "--seconds=2"},
                         {"WIRESCAPE_PRESENT_LOG=" + log});
    ASSERT_EQ(program->wait(10s), 0) << program->error();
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
    char pattern[] = "/tmp/wirescape-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    {
        Program program({"--display=window"}, base_environment(), pattern);
        EXPECT_EQ(program.wait(), 2);
        EXPECT_EQ(program.error(),
                  "wirescape: no graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    }
    const std::string command = std::string("rm -rf '") + pattern + "'";
    [[maybe_unused]] int ignored = std::system(command.c_str());
}

// --- The front-end in this process, with pictures made for the purpose ----------------------

// A picture of a given height: background (index 0) red, a white block at the top left that
// would show any mirroring, and a palette the test may change.
struct MadePicture {
    explicit MadePicture(int height) : pixels(static_cast<size_t>(640) * height, 0) {
        picture.mode = height == 480 ? 18 : height == 350 ? 16 : 6;
        picture.width = 640;
        picture.height = height;
        picture.pixels = pixels.data();
        picture.colours[0] = platform::Rgb{255, 0, 0};
        picture.colours[1] = platform::Rgb{255, 255, 255};
        picture.serial = 1;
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
        setenv("DISPLAY", server_->display().c_str(), 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XSCREENSAVER_WINDOW");
        platform::Options options;
        options.scale = scale;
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
    bool frames_until(const platform::Picture& picture, Window window, Screenshot& shot,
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
    Window window = 0;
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
        Window window = 0;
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

}  // namespace
