// Test support: the program's shared state back to how a fresh run starts, and a platform of its
// own in this process, so each test starts from the same machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/main_cycle.h"
#include "driver/random.h"
#include "driver/scene_model.h"
#include "platform/testing.h"

namespace test_support {

inline void reset_program_state() {
    for (int i = 0; i < max_vertices; ++i) {
        vertex_x[i] = vertex_y[i] = vertex_z[i] = 0;
        screen_x[i] = screen_y[i] = 0;
    }
    for (int i = 0; i < max_edges; ++i) {
        edge_from[i] = edge_to[i] = edge_colour[i] = 0;
        new_lines[i] = old_lines[i] = LineRecord{};
    }
    vertex_count = edge_count = fixed_edge_count = scene_animator = 0;
    colour_count = 15;
    angle_x = angle_y = angle_z = angle_step = 0;
    elapsed_ticks = 0;
    last_ticks = frame_count = 0;
    tick_limit = 546;
    depth_setting = 4;
    width_setting = adjust_mode = 0;
    x_scale = y_scale = 0;
    x_centre = y_centre = perspective = 0;
    display_config = DisplayConfig{};
    palette_mode = 0;
    palette_phase = 0;
    clock_hours = clock_minutes = clock_seconds = 0;
    scene_phase = spin_angle = 0;
    old_line_count = 0;
    prepare_angle_constants();
}

// Draws come from this list in order; running past its end fails the test.
class ScriptedRandom {
  public:
    explicit ScriptedRandom(std::vector<int> draws = {}) : draws_(std::move(draws)) {
        set_random_source([this] {
            if (next_ >= draws_.size()) {
                ADD_FAILURE() << "more random numbers drawn than scripted (" << draws_.size()
                              << ")";
                return 0;
            }
            return draws_[next_++];
        });
    }
    ~ScriptedRandom() { set_random_source({}); }
    void add(std::vector<int> more) { draws_.insert(draws_.end(), more.begin(), more.end()); }
    size_t used() const { return next_; }

  private:
    std::vector<int> draws_;
    size_t next_ = 0;
};

// A headless machine in this process with a VGA monitor (or the one given), its trace collected.
class Machine {
  public:
    explicit Machine(platform::AdapterKind monitor = platform::AdapterKind::vga,
                     const std::string& tail = "\r") {
        platform::Options options;
        options.display = "headless";
        options.adapter = monitor;
        platform::start_in_process(options, tail);
        platform::set_trace_sink([this](const std::string& line) { trace.push_back(line); });
    }
    ~Machine() {
        platform::set_trace_sink({});
        platform::set_clock_source({});
    }
    // Clock readings come from this list in order; the last one repeats.
    void script_clock(std::vector<int32_t> readings) {
        clock_ = std::move(readings);
        platform::set_clock_source([this] {
            int32_t reading =
                clock_.at(clock_next_ < clock_.size() ? clock_next_ : clock_.size() - 1);
            ++clock_next_;
            return reading;
        });
    }
    std::vector<std::string> trace;

  private:
    std::vector<int32_t> clock_;
    size_t clock_next_ = 0;
};

}  // namespace test_support
