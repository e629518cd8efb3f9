/*
 * Holds the one definition of each variable the program's routines share, at namespace scope, so
 * everything without an initialiser is zero before main runs.
 */
#include "driver/scene_model.h"

double vertex_x[max_vertices];
double vertex_y[max_vertices];
double vertex_z[max_vertices];
int16_t vertex_count;
int16_t edge_from[max_edges];
int16_t edge_to[max_edges];
int16_t edge_colour[max_edges];
int16_t edge_count;
int16_t fixed_edge_count;
// The first scene's blackening runs over all fifteen drawing entries.
int16_t colour_count = 15;
int16_t scene_animator;

double angle_x;
double angle_y;
double angle_z;
double angle_step;
int16_t elapsed_ticks;
int32_t last_ticks;
int32_t frame_count;
// 30 seconds at 18.2 ticks per second; a /T30 switch gives 545 (see the switch parser).
int16_t tick_limit = 546;

int16_t depth_setting = 4;
int16_t width_setting;
int16_t adjust_mode;

int16_t x_scale;
int16_t y_scale;
double x_centre;
double y_centre;
double perspective;
DisplayConfig display_config;

int16_t palette_mode;
double palette_phase;

double clock_hours;
double clock_minutes;
double clock_seconds;

double scene_phase;
double spin_angle;

// These stay zero until prepare_angle_constants has run, so it must come before any code that
// scales by degree or caps a step at max_step.
double quarter_pi;
double degree;
double max_step;
double half_pi;
double pi;
double two_pi;
double two_thirds_pi;
double four_thirds_pi;

char format_buffer[format_buffer_size];

int16_t screen_x[max_vertices];
int16_t screen_y[max_vertices];
LineRecord new_lines[max_edges];
LineRecord old_lines[max_edges];
// Zero at the start, so the run's very first frame has no earlier lines to compare against.
int16_t old_line_count;
