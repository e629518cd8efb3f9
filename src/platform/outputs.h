// The files a run writes besides what it shows: the trace of every operation (--trace), the
// last picture shown (--snapshot) and a recording of every picture shown (--record). All are
// opened, or checked, before anything is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace platform {

// The trace file, created now; nullptr with a one-line reason when it cannot be.
std::unique_ptr<TraceSink> open_trace_file(const std::string& path, std::string& error);

// Writes the last picture shown to a PNG file when the run ends; nothing when none was shown.
std::unique_ptr<PictureObserver> make_snapshot_observer(const std::string& path);

// How a recording is made: where it goes, how many frames a second it takes, how large it may
// grow, and what it asks of the machine that shows it the pictures.
struct RecordingSettings {
    std::string path;
    int frames_per_second = 30;
    // No frame is added that would take the file past this many bytes.
    int64_t limit_bytes = 100'000'000;
    // Seconds since the run started, on the run's own clock (virtual headless, real elsewhere).
    // Asked once each picture is shown, for the time it was shown at, and once at the end.
    std::function<double()> seconds_now;
    // Writes a message to standard error, as the program's own (given without the program's
    // name or a newline): how the recording says, once, that it has stopped at its limit.
    std::function<void(const std::string& line)> say;
};

// Records every picture shown into an animated GIF (gif_recording.cpp) that plays, looping, at
// the speed the pictures were shown. The file is made when the first picture is shown and
// written whole when the run ends, however it ends; nothing when no picture was shown.
std::unique_ptr<PictureObserver> make_recording_observer(RecordingSettings settings);

}  // namespace platform
