// The demonstration's start-up and its endless scene cycle.
#pragma once

// Called once by main before anything else: the angle constants, from the arctangent of 1.
void prepare_angle_constants();

// Called by main for ever, once per scene: blackens the ended scene's colours, builds a random
// scene, picks its palette effect, starting angles and motion, and runs the motion until the
// scene's time is up.
void run_scene_pass();
