// Start-up of the emulated PC in a web page: the options from the page's address, the web
// display's row of the front-end table, and the last picture shown, kept for the page.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display_stretch.h"
#include "platform/frontends/table.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/start.h"

// The page's side (web/library_page.js): keeps a copy of the last picture once the run ends.
extern "C" void page_keep_picture(const uint8_t* rgb, int width, int height);

namespace platform {

namespace {

[[noreturn]] void fail_start(const std::string& message) {
    host::write_console(2, ("wirescape: " + message + "\n").c_str());
    host::exit_process(2);
}

// The last picture shown, as --snapshot would write it, for the page's picture(): made on
// demand while the program runs, and once more for the page to keep when it ends.
class PagePicture final : public PictureObserver {
  public:
    void shown(const Picture& picture) override {
        last_ = picture;
        have_picture_ = true;
    }

    bool finish(std::string&) override {
        if (have_picture_) {
            page_keep_picture(stretched(), display_width, display_height);
        }
        return true;
    }

    // display_width x display_height RGB, or nullptr before the first picture.
    const uint8_t* stretched() {
        if (!have_picture_) {
            return nullptr;
        }
        image_ = stretch_to_display(last_);
        return image_.data();
    }

  private:
    Picture last_{};
    bool have_picture_ = false;
    std::vector<uint8_t> image_;
};

PagePicture* page_picture = nullptr;

}  // namespace

void start(int argc, char** argv) {
    host::open_standard_descriptors();
    Options options;
    std::string message;
    // --help and --version parse, and are then refused with the other options that the web
    // display does not take.
    if (parse_options(argc, argv, options, message) == ParseOutcome::error) {
        fail_start(message);
    }
    options.display = "web";
    const FrontEndRow* row = choose_front_end(options, message);
    if (row == nullptr) {
        fail_start(message);
    }
    std::string tail = build_command_tail(options.program_arguments);
    if (!open_machine(std::move(options), std::move(tail), *row, message)) {
        fail_start(message);
    }
    Machine& pc = machine();
    pc.leave = host::leave_run;
    auto observer = std::make_unique<PagePicture>();
    page_picture = observer.get();
    pc.observers.push_back(std::move(observer));
    host::install_signal_handlers();
}

}  // namespace platform

// Called by the page's picture() while the program runs: the last picture shown, stretched as
// the snapshot is, display_width x display_height RGB; nullptr before the first. Valid until
// the program's next operation.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* wirescape_picture() {
    return platform::page_picture != nullptr ? platform::page_picture->stretched() : nullptr;
}
