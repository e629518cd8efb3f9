// The seven scenes: their builders, the animators of the four that move, and the time of day
// that the two clocks show.
//
// A builder replaces the whole scene model (driver/scene_model.h): it writes the vertices and
// edges from index 0 and sets vertex_count, edge_count, colour_count and scene_animator. An
// animator changes the model before a frame is projected. Nothing here allocates; random choices
// are random_number() draws in a fixed order, so a scripted source replays a scene exactly.
#pragma once

#include <cstdint>

// --- Builders: called by the main cycle once per scene, by the scene kind it has drawn ---

// Kind 0: one to four concentric cubes, sometimes joined corner to corner. Two or three draws.
void build_cube_nest();
// Kind 1: a bipyramid over a 3- to 12-gon, or a globe of three hexagonal rings, in one colour.
// Two or three draws.
void build_globe();
// Kind 2: six stroke digits and two colons in a flat box. No draws; animator 1.
void build_digital_clock();
// Kind 3: a dial with four numerals, three hands and a box. No draws; animator 2.
void build_analog_clock();
// Kind 4: 10 to 50 segments through the centre in up to 15 colours. Three draws.
void build_star_burst();
// Kind 5: a hand mixer with two beaters and a speed lever. No draws; animator 3.
void build_hand_mixer();
// Kind 6: a box fan of three to five blades with a grille; the animator adds air streaks. Two
// draws; animator 4.
void build_box_fan();

// --- Animators: called by the frame step first thing in every frame, by scene_animator ---

// 1: rewrites the digit and colon edges after fixed_edge_count from the time of day.
void animate_digital_clock();
// 2: moves the hands (x and y of vertices 0 to 8) to the time of day.
void animate_analog_clock();
// 3: advances scene_phase and spin_angle by angle_step; turns the beaters, swings the lever.
void animate_hand_mixer();
// 4: advances scene_phase and spin_angle by angle_step; turns the rotor and adds, moves, renews
// and drops air streaks, changing vertex_count and edge_count. Draws only through
// spawn_air_streak.
void animate_box_fan();

// Called by the two clock animators before they move their parts: clock_hours, clock_minutes
// and clock_seconds, with fractions, from last_ticks (the moment of the latest clock reading).
void read_time_of_day();

// Called by animate_box_fan: puts a new air streak in vertices q and q + 1, just outside the
// fan's +z face. Three draws: x, y, then the streak's length.
void spawn_air_streak(int16_t q);

// --- The box fan's own state ---

extern int16_t blade_count;          // 3 to 5; written by build_box_fan
extern int16_t first_streak_vertex;  // first vertex after the fixed model; by build_box_fan
extern int16_t streak_count;         // 0 to 20; by animate_box_fan, kept from showing to showing
