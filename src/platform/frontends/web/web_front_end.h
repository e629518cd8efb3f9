// The web front-end: the picture on a canvas of a browser's page, the keys from its keydown
// events. The page's own script (web/page.js) sizes and scales the canvas, holds the key events
// until the machine takes them in, and sounds the bell; this side converts the picture, paces
// the retrace and maps the keys.
//
// Pictures come at the emulated display's retrace: at the browser's animation frames where they
// are measured to come once a retrace period (present_pacing.h), else on the timer, and on the
// timer while the page is hidden, where the browser has no animation frames.
#pragma once

#include <memory>

#include "platform/frontend.h"

namespace platform {

std::unique_ptr<FrontEnd> make_web_front_end();

}  // namespace platform
