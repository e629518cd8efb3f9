// The time of a GIF recording: which pictures become its frames, and how long each is shown.
//
// Frames are taken on an even grid of slots, frames_per_second slots a second from the run's
// start: a picture belongs to the slot its time falls in, and of the pictures of one slot the
// latest is the one taken. A frame starts where its slot starts, rounded to the hundredth of a
// second that GIF delays count in, so at 30 frames a second the delays go 3, 3, 4, 3, 3, 4 and
// add up, between any two frames, to the time between their slots to the hundredth.
//
// Called by the GIF recorder (gif_recording.cpp); pure arithmetic, so that its tests can be a
// table.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

inline constexpr int gif_ticks_per_second = 100;
// Browsers show a delay below 2 hundredths as 10, so no two slots may be closer than that.
inline constexpr int max_recording_fps = gif_ticks_per_second / 2;
// A delay is 16 bits: a frame shown longer is carried on by frames that change nothing.
inline constexpr int64_t max_gif_delay = 65535;
inline constexpr int64_t min_gif_delay = 2;

// The slot of a picture shown at seconds since the run started.
inline int64_t recording_slot(double seconds, int frames_per_second) {
    // A virtual clock's times are whole retraces divided by its rate, which may land a hair
    // below a slot's start; the margin, far below any clock's step, keeps them in that slot.
    return static_cast<int64_t>(std::floor(seconds * frames_per_second + 1e-6));
}

// Where a slot starts, in hundredths of a second since the run started, rounded to the nearest
// (a half upwards).
constexpr int64_t slot_start_hundredths(int64_t slot, int frames_per_second) {
    return (slot * 2 * gif_ticks_per_second + frames_per_second) / (2 * frames_per_second);
}

// Where a recording that ended at end_seconds stops, its last frame taken in last_frame_slot: at
// the end, to the hundredth, unless that would show the last frame for less than the shortest
// delay browsers keep.
inline int64_t recording_end_hundredths(int64_t last_frame_slot, double end_seconds,
                                        int frames_per_second) {
    return std::max(slot_start_hundredths(last_frame_slot, frames_per_second) + min_gif_delay,
                    static_cast<int64_t>(std::llround(end_seconds * gif_ticks_per_second)));
}

// The first part of a delay too long for one frame: at most max_gif_delay, and never leaving a
// rest below min_gif_delay for the frame that carries it on.
constexpr int64_t first_delay_part(int64_t delay) {
    if (delay <= max_gif_delay) {
        return delay;
    }
    return delay - max_gif_delay >= min_gif_delay ? max_gif_delay : max_gif_delay - min_gif_delay;
}

}  // namespace platform
