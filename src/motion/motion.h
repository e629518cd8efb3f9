// The three ways the rotation angles change from frame to frame. Each runs a whole scene: it
// calls frame_step(1) once per frame and returns when the scene's time is up.
#pragma once

void motion_steady();  // mode 0: each axis at angle_step over a random divisor of +-1, 2 or 3
void motion_sway();    // mode 1: each axis swings between -1 and +1 degree per frame
void motion_pulse();   // mode 2: forward only, in tangent-shaped pulses of up to 5 degrees
