// The demonstration's shared state: every variable that more than one routine touches.
//
// The program is plain procedures over these fixed tables, as it was on the original machine.
// Every variable lives for the whole run and starts at zero, except colour_count (15),
// tick_limit (546) and depth_setting (4). Each comment says who writes the variable.
#pragma once

#include <cstdint>

#include "platform/services.h"

// Capacity of the scene model; builders and animators keep within it, nothing checks it.
inline constexpr int max_vertices = 100;
inline constexpr int max_edges = 100;

// --- Scene model: builders fill it once per scene, animators may change it every frame ---

// Model coordinates of vertex i. Written by the display set-up, every builder and the analog
// clock, hand mixer and box fan animators.
extern double vertex_x[max_vertices];
extern double vertex_y[max_vertices];
extern double vertex_z[max_vertices];
// Vertices in use. Written by the display set-up, every builder and the box fan animator.
extern int16_t vertex_count;
// Edge i joins vertex edge_from[i] to edge_to[i] in palette index edge_colour[i]. Written by the
// display set-up, every builder and the digital clock and box fan animators.
extern int16_t edge_from[max_edges];
extern int16_t edge_to[max_edges];
extern int16_t edge_colour[max_edges];
extern int16_t edge_count;
// Edges a builder made once; its animator rewrites the edges from here on. Written by the
// digital clock and box fan builders.
extern int16_t fixed_edge_count;
// Palette entries 1 to colour_count are the scene's. Written by every builder; the main cycle
// counts it down to 0 while it blackens those entries.
extern int16_t colour_count;
// 0 none, 1 digital clock, 2 analog clock, 3 hand mixer, 4 box fan. Written by every builder.
extern int16_t scene_animator;
// What scene_animator names: the animator the frame step calls before each frame.
inline constexpr int16_t animator_none = 0;
inline constexpr int16_t animator_digital_clock = 1;
inline constexpr int16_t animator_analog_clock = 2;
inline constexpr int16_t animator_hand_mixer = 3;
inline constexpr int16_t animator_box_fan = 4;

// --- Rotation and pacing ---

// Rotation about X (applied first), Y, then Z, in radians. Written by the main cycle at scene
// start, the motion modes between frames, and the display set-up (0).
extern double angle_x;
extern double angle_y;
extern double angle_z;
// Radians of advance per frame: one degree per elapsed tick, averaged over the scene, capped at
// max_step. Written by the main cycle (one degree at scene start) and the frame step.
extern double angle_step;
// Ticks since the scene started. Written by the main cycle (0) and the frame step.
extern int16_t elapsed_ticks;
// BIOS tick count as last read. Written by the main cycle at scene start and the frame step.
extern int32_t last_ticks;
// Frames drawn since the scene started. Written by the main cycle (0) and the frame step.
extern int32_t frame_count;
// Ticks a scene is shown. Written by the switch parser (/T).
extern int16_t tick_limit;

// --- Settings: written by the switch parser, width and depth also by the display set-up ---

extern int16_t depth_setting;  // 0 to 20
extern int16_t width_setting;  // 50 to 300; 0 until the display set-up gives it its default
extern int16_t adjust_mode;    // nonzero: show the adjustment screen first

// --- Projection: written by the display set-up, read by the frame step ---

extern int16_t x_scale;
extern int16_t y_scale;
extern double x_centre;
extern double y_centre;
extern double perspective;
// Filled by query_display_config during the display set-up; the main cycle reads its colours.
extern DisplayConfig display_config;

// --- Palette state ---

// 0 none, 1 to 7 the palette effect run after each frame. Written by the main cycle at scene
// start and by the one-shot effects, which switch themselves off.
extern int16_t palette_mode;
// What palette_mode names: the palette effect palette_step runs, or none. The first two change
// entry 1 every frame; the others colour every entry once.
inline constexpr int16_t palette_none = 0;
inline constexpr int16_t palette_folded_cycle = 1;
inline constexpr int16_t palette_clipped_cycle = 2;
inline constexpr int16_t palette_random_colours = 3;
inline constexpr int16_t palette_clipped_spread = 4;
inline constexpr int16_t palette_folded_spread = 5;
inline constexpr int16_t palette_two_channel_ramp = 6;
inline constexpr int16_t palette_shaded_hue = 7;
// The angle that drives the palette effects. Written by the main cycle and the effects.
extern double palette_phase;

// --- Time of day: written by read_time_of_day from last_ticks, read by the two clocks ---

extern double clock_hours;
extern double clock_minutes;
extern double clock_seconds;

// --- Phases of the hand mixer and box fan, one scene at a time: their builders set both to 0,
// their animators advance them ---

extern double scene_phase;
extern double spin_angle;

// --- Angle constants: written once by the main cycle at start-up, from the arctangent of 1 ---

extern double quarter_pi;
extern double degree;
extern double max_step;
extern double half_pi;
extern double pi;
extern double two_pi;
extern double two_thirds_pi;
extern double four_thirds_pi;

// --- Text scratch: the switch parser and the adjustment screen format messages here ---

inline constexpr int format_buffer_size = 80;
extern char format_buffer[format_buffer_size];

// --- Shared constant tables ---

// The unit cube: corners 0 to 3 around the face z = +1, corners 4 to 7 around z = -1 in the
// same order, so that corners i and i + 4 differ only in z.
inline constexpr int cube_corner_count = 8;
inline constexpr int16_t cube_x[cube_corner_count] = {-1, -1, 1, 1, -1, -1, 1, 1};
inline constexpr int16_t cube_y[cube_corner_count] = {-1, 1, 1, -1, -1, 1, 1, -1};
inline constexpr int16_t cube_z[cube_corner_count] = {1, 1, 1, 1, -1, -1, -1, -1};

// Pairs of cube corners: entries 0 to 11 are the cube's twelve edges (0 to 3 and 4 to 7 also
// close two quadrilaterals), entries 12 to 15 the diagonals of the faces z = +1 and z = -1.
inline constexpr int link_count = 16;
inline constexpr int cube_edge_links = 12;
inline constexpr int16_t link_from[link_count] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 0, 1, 4, 5};
inline constexpr int16_t link_to[link_count] = {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7, 2, 3, 6, 7};

// --- Frame tables: the frame step's alone, but they outlive every frame and every scene ---

struct LineRecord {
    int16_t x1, y1, x2, y2;
    friend bool operator==(const LineRecord&, const LineRecord&) = default;
};

extern int16_t screen_x[max_vertices];
extern int16_t screen_y[max_vertices];
extern LineRecord new_lines[max_edges];
extern LineRecord old_lines[max_edges];
// Never reset, so a scene's first frame compares against the previous scene's last lines.
extern int16_t old_line_count;
