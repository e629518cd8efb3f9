// The demonstration's start-up and its endless scene cycle.
#pragma once

// Called by main once the emulated PC has started (and by tests that run the whole program in
// their process): the program from its first step, until a key or the end of the run ends it.
[[noreturn]] void run_demonstration();

// Called once by run_demonstration before anything else: the angle constants, from the
// arctangent of 1.
void prepare_angle_constants();

// Called by run_demonstration for ever, once per scene: blackens the ended scene's colours, builds
// a random scene, picks its palette effect, starting angles and motion, and runs the motion until
// the scene's time is up.
void run_scene_pass();
