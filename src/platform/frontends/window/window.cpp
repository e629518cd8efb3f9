#include "platform/frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontends/window/foreign_window.h"
#include "platform/frontends/window/frame_rate.h"
#include "platform/frontends/window/keys.h"
#include "platform/frontends/window/presenter.h"
#include "platform/frontends/window/session.h"
#include "platform/frontends/window/x_watch.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/present_pacing.h"

namespace platform {

namespace {

// The longest a wait goes without looking at the signal flag, should the signal's wake-up
// reach another thread (SDL's or the GL driver's) rather than this one.
constexpr int64_t longest_sleep_nanoseconds = 20'000'000;
// How often a key wait looks for events. SDL's own event wait is not used: it wakes itself with
// a message sent to the window over a second connection, which can reach the server after the
// window is gone, and the X library then ends the process on the error.
constexpr int64_t event_poll_nanoseconds = 10'000'000;

// Sleeps until the monotonic deadline, in slices, waking at once when a signal comes. False
// when a signal asked the program to end.
bool sleep_until(int64_t deadline) {
    for (;;) {
        if (host::ending_signal() != 0) {
            return false;
        }
        const int64_t now = host::monotonic_nanoseconds();
        if (now >= deadline) {
            return true;
        }
        host::sleep_until(std::min(deadline, now + longest_sleep_nanoseconds));
    }
}

// The window's life: not_started, started by open(), shown by the first enter_graphics(), and
// perhaps closed; leave_graphics() takes it back to not_started from any of them but lost,
// which lasts until the process ends.
enum class Life {
    // No SDL video and no window: before open(), and after leave_graphics().
    not_started,
    // SDL's video and the window, with its renderer, not yet on the screen.
    started,
    // On the screen, showing pictures.
    shown,
    // Closed by the user, or destroyed by another client or with its owner: the run is
    // ending, as it does after a key.
    closed,
    // The connection to the display broke: the run is ending, and nothing of SDL or X may be
    // touched again, since every call would wait for ever on the dead connection.
    lost,
};

class WindowFrontEnd;
// The front-end whose display the X library watches; one is started at a time.
WindowFrontEnd* watching_front_end = nullptr;
[[noreturn]] void end_for_lost_display();

class WindowFrontEnd final : public FrontEnd {
  public:
    explicit WindowFrontEnd(bool fullscreen) : fullscreen_(fullscreen) {}
    ~WindowFrontEnd() override {
        leave_graphics();
        if (watching_front_end == this) {
            watching_front_end = nullptr;
        }
    }

    bool open(const Options& options, std::string& message) override {
        fps_ = options.fps;
        scale_ = options.scale;
        if (options.show_frame_rate) {
            frame_rate_.emplace();
        }
        if (!window::foreign_window_id(options.window_id, std::getenv("XSCREENSAVER_WINDOW"),
                                       foreign_, message)) {
            return false;
        }
        if (const char* log = std::getenv("WIRESCAPE_PRESENT_LOG"); log != nullptr) {
            present_log_path_ = log;
        }
        return start_video(message);
    }

    void enter_graphics(const Picture&) override {
        if (life_ == Life::not_started) {
            // The desktop answered at start-up; that it no longer does is the run's end.
            std::string message;
            if (!start_video(message)) {
                write_console(2, ("wirescape: " + message + "\n").c_str());
                finish_and_exit(1);
            }
        }
        if (life_ == Life::started) {
            life_ = Life::shown;
            black_background_ = session_.show();
            redraw_ = black_background_ ? Redraw::over_black : Redraw::none;
            offer_display_retrace();
        }
        presenter_->prepare();
    }

    void leave_graphics() override {
        if (life_ == Life::not_started) {
            return;
        }
        if (life_ == Life::lost) {
            // What was measured is still written; the display's own teardown is skipped.
            write_present_log();
            present_log_path_.clear();
            return;
        }
        // Marked first: should SDL's shutdown end the process (the X library does on an X
        // error), the exit handlers that come back here find nothing left to do.
        life_ = Life::not_started;
        write_present_log();
        presenter_->release();
        presenter_.reset();
        session_.stop();
        pending_ = undrawn_ = black_background_ = false;
        redraw_ = Redraw::none;
        figure_drawn_ = -1;
    }

    // Every picture counts towards the frame rate, but only one that changed, or a new figure,
    // is drawn; an unchanged picture costs neither a copy nor a present.
    void show(const Picture& picture) override {
        if (life_ != Life::shown) {
            return;
        }
        if (frame_rate_) {
            frame_rate_->picture_drawn(host::monotonic_nanoseconds());
        }
        if (presenter_->update(picture) || figure_changed()) {
            undrawn_ = true;
        }
        if (!hidden_ && (undrawn_ || redraw_ != Redraw::none)) {
            draw();
        }
    }

    bool wait_for_retrace() override {
        if (!present_at_retrace()) {
            return false;
        }
        return host::ending_signal() == 0;
    }

    void poll_keys(KeyboardBuffer& keyboard, KeyPoll reason) override {
        take_events(keyboard);
        // In a frame of the scenes a closed window is a key, and the program leaves by its
        // own way. Elsewhere (waiting on the adjustment screen) wait_for_key says that no key
        // will come, which ends the run too, without the bell a stray key would sound there.
        if (life_ == Life::closed && reason == KeyPoll::frame_end && !closing_key_pushed_) {
            keyboard.push(bios_escape);
            closing_key_pushed_ = true;
        }
    }

    bool wait_for_key(KeyboardBuffer& keyboard) override {
        for (;;) {
            if (keyboard.code_waiting()) {
                return true;
            }
            if (life_ == Life::closed || life_ == Life::not_started || host::ending_signal() != 0) {
                return false;
            }
            // Nothing new is shown while a key is awaited, but the frame rate still changes.
            if (frame_rate_ && frame_rate_->due(host::monotonic_nanoseconds())) {
                frame_rate_->picture_drawn(host::monotonic_nanoseconds());
                undrawn_ = undrawn_ || figure_changed();
            }
            if ((pending_ || undrawn_ || redraw_ != Redraw::none) && !hidden_) {
                if (undrawn_ || redraw_ != Redraw::none) {
                    draw();
                }
                if (!present_at_retrace()) {
                    return false;
                }
                continue;
            }
            if (!take_events(keyboard) &&
                !sleep_until(host::monotonic_nanoseconds() + event_poll_nanoseconds)) {
                return false;
            }
        }
    }

    // The process's end closes its window with it; nothing here needs undoing by hand, and
    // nothing SDL offers is safe to call from a fault.
    void restore_after_fault() noexcept override {}

    // Called from inside the X library, which found the connection broken: from here on
    // nothing of the display's is touched, and the way out only finishes the outputs.
    void lose_display() {
        life_ = Life::lost;
        pending_ = false;
        if (presenter_) {
            presenter_->abandon();
        }
        session_.abandon();
    }

  private:
    bool start_video(std::string& message) {
        // Watched from before SDL starts on X, so that the X library's own handlers, which end
        // the process, are never the ones in place while SDL talks to the server.
        if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != 0) {
            watching_front_end = this;
            window::watch_x_display(end_for_lost_display);
        }
        if (!session_.start(fullscreen_, foreign_, message)) {
            return false;
        }
        window::watch_x_window(session_.window());
        presenter_ =
            session_.renderer() != nullptr
                ? window::make_renderer_presenter(scale_, session_.renderer(), session_.window())
                : window::make_surface_presenter(scale_, session_.stretch_rule(),
                                                 session_.window());
        life_ = Life::started;
        return true;
    }

    // Takes in every event that has come; whether any had. A window the X server says is gone
    // is a closed one.
    bool take_events(KeyboardBuffer& keyboard) {
        bool any = false;
        SDL_Event event;
        while ((life_ == Life::started || life_ == Life::shown || life_ == Life::closed) &&
               SDL_PollEvent(&event) != 0) {
            handle(event, keyboard);
            any = true;
        }
        if ((life_ == Life::started || life_ == Life::shown) && window::x_window_gone()) {
            life_ = Life::closed;
        }
        return any;
    }

    // The display's own retrace is tried only where it can be the emulated one: a renderer
    // that can wait for it, on a display whose rate (where known) is a whole multiple of --fps.
    void offer_display_retrace() {
        pacing_.emplace(fps_);
        SDL_RendererInfo info;
        if (session_.renderer() == nullptr ||
            SDL_GetRendererInfo(session_.renderer(), &info) != 0 ||
            (info.flags & SDL_RENDERER_ACCELERATED) == 0) {
            return;
        }
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(session_.window());
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
            mode.refresh_rate > 0) {
            const int multiple = std::max(1, (mode.refresh_rate + fps_ / 2) / fps_);
            if (std::abs(mode.refresh_rate - multiple * fps_) * 50 > multiple * fps_) {
                return;
            }
        }
        if (SDL_RenderSetVSync(session_.renderer(), 1) == 0) {
            pacing_->try_display_retrace();
        }
    }

    // Whether the frame rate has a figure other than the one last drawn.
    bool figure_changed() const {
        return frame_rate_ && frame_rate_->per_second() != figure_drawn_;
    }

    // Draws what changed, and what the window lost when it was exposed or resized, ready for
    // the next present.
    void draw() {
        if (redraw_ == Redraw::whole) {
            presenter_->redraw_all();
        } else if (redraw_ == Redraw::over_black) {
            presenter_->redraw_over_black();
        }
        figure_drawn_ = frame_rate_ ? frame_rate_->per_second() : -1;
        presenter_->draw(figure_drawn_);
        redraw_ = Redraw::none;
        undrawn_ = false;
        pending_ = true;
    }

    // Waits for the next retrace and presents the picture drawn since the last one, if any.
    // False when a signal asked the program to end.
    bool present_at_retrace() {
        if (!pacing_) {
            pacing_.emplace(fps_);
        }
        if (!sleep_until(pacing_->deadline(host::monotonic_nanoseconds()))) {
            return false;
        }
        if (pending_ && !hidden_ && presenter_) {
            presenter_->present();
            const int64_t presented = host::monotonic_nanoseconds();
            if (!present_log_path_.empty()) {
                present_log_.push_back(presented);
            }
            if (pacing_->presented(presented) == PresentPacing::Verdict::stop_display_retrace &&
                session_.renderer() != nullptr) {
                SDL_RenderSetVSync(session_.renderer(), 0);
            }
        } else {
            pacing_->not_presented(host::monotonic_nanoseconds());
        }
        pending_ = false;
        return true;
    }

    void handle(const SDL_Event& event, KeyboardBuffer& keyboard) {
        switch (event.type) {
            case SDL_QUIT:
                life_ = Life::closed;
                break;
            case SDL_SYSWMEVENT:
                window::note_x_event(event.syswm.msg);
                break;
            case SDL_KEYDOWN:
                if (const uint16_t code =
                        window::bios_code_for_key(event.key.keysym.sym, event.key.keysym.mod);
                    code != 0) {
                    keyboard.push(code);
                }
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        life_ = Life::closed;
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        set_hidden(true);
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_EXPOSED:
                        set_hidden(false);
                        // What came into view the display has painted with the window's
                        // background, and nothing else in the window moved.
                        redraw_ = std::max(redraw_,
                                           black_background_ ? Redraw::over_black : Redraw::whole);
                        break;
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        set_hidden(false);
                        redraw_ = Redraw::whole;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    // A hidden or minimised window is not drawn in, and some desktops never let a present
    // return while it is: the timer keeps the pace meanwhile.
    void set_hidden(bool hidden) {
        hidden_ = hidden;
        if (pacing_) {
            pacing_->suspend_display_retrace(hidden);
        }
    }

    void write_present_log() {
        if (present_log_path_.empty()) {
            return;
        }
        if (std::FILE* file = std::fopen(present_log_path_.c_str(), "w"); file != nullptr) {
            for (int64_t moment : present_log_) {
                std::fprintf(file, "%lld\n", static_cast<long long>(moment));
            }
            std::fclose(file);
        }
        present_log_.clear();
    }

    const bool fullscreen_;
    int fps_ = 60;
    uint64_t foreign_ = 0;
    Life life_ = Life::not_started;
    ScaleMode scale_ = ScaleMode::nearest;
    window::Session session_;
    // Made with the session, for the window it made.
    std::unique_ptr<window::Presenter> presenter_;
    // A picture has been drawn since the last present.
    bool pending_ = false;
    // A picture or a frame-rate figure has come that is not drawn yet (the window is hidden).
    bool undrawn_ = false;
    // What the window needs drawn again, whatever changed: nothing; what of the picture is not
    // black, where the display painted black what came into view (the window mapped or
    // exposed, with a black background); or all of it (the window resized, or exposed without
    // a black background).
    enum class Redraw { none, over_black, whole };
    Redraw redraw_ = Redraw::none;
    // The display paints black whatever of the window comes into view (Session::show()).
    bool black_background_ = false;
    // The frame-rate figure last drawn, -1 for none.
    int figure_drawn_ = -1;
    bool hidden_ = false;
    // A closed window's one key has gone into the buffer.
    bool closing_key_pushed_ = false;
    std::optional<PresentPacing> pacing_;
    // Measured only where it is shown.
    std::optional<window::FrameRateMeter> frame_rate_;
    std::string present_log_path_;
    std::vector<int64_t> present_log_;
};

void end_for_lost_display() {
    if (watching_front_end != nullptr) {
        watching_front_end->lose_display();
        watching_front_end->write_console(2, "wirescape: lost the connection to the display\n");
    }
    finish_and_exit(1);
}

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end() {
    return std::make_unique<WindowFrontEnd>(false);
}

std::unique_ptr<FrontEnd> make_fullscreen_front_end() {
    return std::make_unique<WindowFrontEnd>(true);
}

}  // namespace platform
