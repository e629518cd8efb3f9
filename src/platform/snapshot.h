// Snapshots: the adapter's picture written to a PNG file as a 4:3 display shows it.
#pragma once

#include <string>

#include "platform/picture.h"

namespace platform {

// Called by the snapshot output when the run ends with --snapshot. Writes the picture as
// 640 x 480 RGB, as display_stretch.h stretches it. The file appears whole or not at all: it is
// written beside its final name and renamed. False, with a one-line reason in error, when it could
// not be written.
bool write_snapshot_png(const std::string& path, const Picture& picture, std::string& error);

}  // namespace platform
