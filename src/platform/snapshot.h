// Snapshots: the adapter's picture written to a PNG file as a 4:3 display shows it.
#pragma once

#include <string>

#include "platform/adapter.h"

namespace platform {

inline constexpr int snapshot_width = 640;
inline constexpr int snapshot_height = 480;

// Called by the headless front-end when the run ends with --snapshot. Writes the picture as
// 640 x 480 RGB: the 350- and 200-line modes are stretched to the full height as the monitor
// stretched them (row y shows source row y x height / 480), and text mode, which has no picture,
// gives a black image. The file appears whole or not at all: it is written beside its final name
// and renamed. False, with a one-line reason in error, when it could not be written.
bool write_snapshot_png(const std::string& path, const Picture& picture, std::string& error);

}  // namespace platform
