// The front-end table: the one place that knows every front-end. --display=auto tries the rows
// in this order and takes the first whose display is reachable; a row without a reachability
// test is never chosen by auto. When none is reachable, the run is headless with a monochrome
// monitor, so the program says what it always said where no suitable display is present.
#include "platform/frontend.h"
#include "platform/frontends/headless.h"
#include "platform/frontends/terminal/terminal_front_end.h"
#include "platform/frontends/window/window.h"

namespace platform {

namespace {

constexpr FrontEndEntry front_ends[] = {
    {DisplayKind::window, "window", window_reachable, make_window_front_end},
    {DisplayKind::fullscreen, "fullscreen", nullptr, make_fullscreen_front_end},
    {DisplayKind::terminal, "terminal", terminal_reachable, make_terminal_front_end},
    {DisplayKind::headless, "headless", nullptr, make_headless_front_end},
};

}  // namespace

const FrontEndEntry* front_end_table(int& count) {
    count = static_cast<int>(std::size(front_ends));
    return front_ends;
}

}  // namespace platform
