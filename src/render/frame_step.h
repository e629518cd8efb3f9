// The frame step: one frame of the current scene.
#pragma once

#include <cstdint>

// Called by the motion modes with 1 once per frame, and by the adjustment screen with 0, which
// only draws. Runs the scene's animator, projects every vertex, erases the lines that changed
// since the last frame and draws every line. In a normal frame it then ends the program if a key
// was pressed, advances the scene clock and angle_step and runs the palette effect. Returns 1
// while the scene's time is running and 0 once elapsed_ticks has passed tick_limit.
int16_t frame_step(int16_t flag);
