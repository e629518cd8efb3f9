// The files a run writes besides what it shows: the trace of every operation (--trace) and the
// last picture shown (--snapshot). Both are opened, or checked, before anything is shown.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace platform {

// The trace file, created now; nullptr with a one-line reason when it cannot be.
std::unique_ptr<TraceSink> open_trace_file(const std::string& path, std::string& error);

// Writes the last picture shown to a PNG file when the run ends; nothing when none was shown.
std::unique_ptr<PictureObserver> make_snapshot_observer(const std::string& path);

}  // namespace platform
