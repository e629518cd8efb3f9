// How the builders and animators write the scene model: edges and vertices at the end of the
// tables, or a vertex in place. Used by the scene files alone.
#pragma once

#include <cstdint>

#include "driver/scene_model.h"

// Appends the edge from vertex `from` to vertex `to`, drawn in palette index colour.
inline void append_edge(int from, int to, int16_t colour) {
    edge_from[edge_count] = static_cast<int16_t>(from);
    edge_to[edge_count] = static_cast<int16_t>(to);
    edge_colour[edge_count] = colour;
    ++edge_count;
}

inline void set_vertex(int vertex, double x, double y, double z) {
    vertex_x[vertex] = x;
    vertex_y[vertex] = y;
    vertex_z[vertex] = z;
}

inline void append_vertex(double x, double y, double z) {
    set_vertex(vertex_count, x, y, z);
    ++vertex_count;
}
