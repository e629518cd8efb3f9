// What the terminal front-end costs at 160 x 50: bytes a picture and time a picture, for the
// program's own scenes turning at the pace they have at 30 pictures a second.
//
//   picture_bytes  bytes written for one picture (average over the run)
//
// terminal/full/...      a full repaint onto a cleared screen (after a resize or a stop)
// terminal/steady/...    the damage from one picture of a turning scene to the next, at 30
//                        pictures a second (steady_60: at 60), sampling and comparing the
//                        rows the picture's changes reach
// terminal/steady_compare_all/...  the same pictures with every row sampled and compared, as
//                        for a picture that says it changed whole: the same bytes, and the
//                        time that following the changes saves
// terminal/against_bound/...  the steady pictures' bytes against the fewest any writer could
//                        send for them (damage_bound.h): bound_bytes and its parts
//                        (bound_characters, bound_moves, bound_colours, runs), and
//                        times_bound, the bytes over the bound. The table of how close the
//                        writer comes:
//                          wirescape_bench --benchmark_filter=terminal/against_bound
// terminal/unchanged/... a picture that changed nothing (nothing written, nothing compared)
// terminal/run/...       a whole run's pictures against the bound (terminal_run_bench.cpp)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/main_cycle.h"
#include "driver/random.h"
#include "driver/scene_model.h"
#include "largest_scenes.h"
#include "platform/adapter.h"
#include "platform/frontends/terminal/cell_encoder.h"
#include "platform/frontends/terminal/damage_bound.h"
#include "platform/frontends/terminal/terminal_capabilities.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "render/frame_step.h"
#include "render/palette.h"
#include "scenes/scenes.h"
#include "terminal_codes.h"

namespace {

using platform::CellStyle;
using platform::ColourDepth;
using namespace platform::terminal;

constexpr int columns = 160, rows = 50;
// The pictures of a turning scene; the run goes through them forwards and back, so every
// picture follows one a step away.
constexpr int pictures_in_motion = 90;
// A scene turns one degree a tick, 18.2 a second, whatever the picture rate.
constexpr double degrees_a_second = 18.2;

// A picture kept after the adapter has moved on.
struct StoredPicture {
    std::vector<uint8_t> pixels;
    std::array<platform::TextCell, platform::max_text_rows * platform::text_columns> text{};
    platform::Picture picture{};

    explicit StoredPicture(const platform::Picture& shown)
        : pixels(shown.pixels, shown.pixels + static_cast<size_t>(shown.width) * shown.height) {
        std::copy(shown.text, shown.text + shown.text_rows * platform::text_columns, text.begin());
        picture = shown;
        picture.pixels = pixels.data();
        picture.text = text.data();
    }
};

std::vector<std::unique_ptr<StoredPicture>> turning_scene(const LargestScene& recipe,
                                                          int pictures_a_second) {
    build_largest_scene(recipe);
    angle_step = degree * degrees_a_second / pictures_a_second;
    palette_phase = 0.5;
    palette_mode = recipe.palette_effect;
    angle_x = 0.3;
    angle_y = 0.2;
    angle_z = 0.1;
    std::vector<std::unique_ptr<StoredPicture>> pictures;
    for (int i = 0; i < pictures_in_motion; ++i) {
        frame_step(0);
        if (palette_mode != 0) {
            palette_step();
        }
        pictures.push_back(std::make_unique<StoredPicture>(platform::current_adapter().picture()));
        // The end of the frame: the picture is shown, and the next one's changes start afresh.
        key_waiting();
        // As a steady motion with divisors 1, 2 and 3 turns it.
        angle_x += angle_step;
        angle_y += angle_step / 2;
        angle_z += angle_step / 3;
    }
    return pictures;
}

enum class Measure { full, steady, steady_compare_all, against_bound, unchanged };

void encode_pictures(benchmark::State& state, const LargestScene& recipe, Measure measure,
                     CellStyle style, ColourDepth depth, int pictures_a_second) {
    auto pictures = turning_scene(recipe, pictures_a_second);
    const TerminalCodes codes = benchmark_terminal_codes("xterm-256color");
    CellEncoder encoder(codes, style, depth);
    encoder.set_size(columns, rows);
    std::string bytes;
    bytes.reserve(1 << 16);
    encoder.encode(pictures[0]->picture, bytes);
    size_t total = 0;
    DamageBound bounds;
    std::vector<TerminalCell> before;
    CursorPlace cursor_before;
    TerminalCell pen_before;
    int step = 1, at = 0;
    for (auto _ : state) {
        platform::Picture picture = pictures[static_cast<size_t>(at)]->picture;
        if (measure == Measure::steady || measure == Measure::steady_compare_all ||
            measure == Measure::against_bound) {
            if (at + step < 0 || at + step >= pictures_in_motion) {
                step = -step;
            }
            const int from = at;
            at += step;
            picture = pictures[static_cast<size_t>(at)]->picture;
            // What differs between two neighbours is what the later one says changed, whichever
            // way the run goes.
            picture.changes = pictures[static_cast<size_t>(std::max(from, at))]->picture.changes;
            // As the terminal did before it followed the changes: every row compared.
            picture.changes.whole = picture.changes.whole || measure == Measure::steady_compare_all;
        } else if (measure == Measure::full) {
            encoder.repaint_all();
            at = (at + 1) % pictures_in_motion;
            picture = pictures[static_cast<size_t>(at)]->picture;
        } else {
            picture.changes = platform::PictureChanges{};
        }
        if (measure == Measure::against_bound) {
            before = encoder.shown();
            cursor_before = encoder.cursor();
            pen_before = encoder.pen();
        }
        bytes.clear();
        encoder.encode(picture, bytes);
        total += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
        if (measure == Measure::against_bound) {
            const DamageBound bound =
                damage_lower_bound(before, encoder.shown(), encoder.layout().columns, codes,
                                   cursor_before, pen_before);
            bounds.character_bytes += bound.character_bytes;
            bounds.move_bytes += bound.move_bytes;
            bounds.colour_bytes += bound.colour_bytes;
            bounds.runs += bound.runs;
        }
    }
    auto average = [](size_t sum) {
        return benchmark::Counter(static_cast<double>(sum), benchmark::Counter::kAvgIterations);
    };
    state.counters["picture_bytes"] = average(total);
    if (measure == Measure::against_bound) {
        state.counters["bound_bytes"] = average(bounds.total());
        state.counters["bound_characters"] = average(bounds.character_bytes);
        state.counters["bound_moves"] = average(bounds.move_bytes);
        state.counters["bound_colours"] = average(bounds.colour_bytes);
        state.counters["runs"] = average(bounds.runs);
        state.counters["times_bound"] =
            static_cast<double>(total) / static_cast<double>(std::max<size_t>(bounds.total(), 1));
    }
}

struct Variant {
    const char* name;
    CellStyle style;
    ColourDepth depth;
    bool every_scene;
};

const Variant variants[] = {
    {"braille_24bit", CellStyle::braille, ColourDepth::truecolour, true},
    {"braille_256", CellStyle::braille, ColourDepth::colours256, false},
    {"blocks_24bit", CellStyle::blocks, ColourDepth::truecolour, false},
    {"ascii_16", CellStyle::ascii, ColourDepth::colours16, false},
};

bool register_terminal_benchmarks() {
    struct MeasureRow {
        const char* name;
        Measure measure;
        int pictures_a_second;
    };
    // The pace of 30 pictures a second, and the default retrace of 60 for the steady frames.
    static const MeasureRow measures[] = {{"full", Measure::full, 30},
                                          {"steady", Measure::steady, 30},
                                          {"steady_compare_all", Measure::steady_compare_all, 30},
                                          {"against_bound", Measure::against_bound, 30},
                                          {"steady_60", Measure::steady, 60},
                                          {"unchanged", Measure::unchanged, 30}};
    for (const Variant& variant : variants) {
        for (const LargestScene& recipe : largest_scenes) {
            const std::string scene = recipe.name;
            if (!variant.every_scene && scene != "cube_nest" && scene != "star_burst") {
                continue;
            }
            for (const MeasureRow& row : measures) {
                std::string name =
                    std::string("terminal/") + row.name + "/" + variant.name + "/" + recipe.name;
                auto* benchmark = benchmark::RegisterBenchmark(
                    name.c_str(), [&recipe, &row, &variant](benchmark::State& state) {
                        encode_pictures(state, recipe, row.measure, variant.style, variant.depth,
                                        row.pictures_a_second);
                    });
                if (row.measure == Measure::against_bound) {
                    // Every step of the turn once each way, so that the figures are the
                    // same from run to run.
                    benchmark->Iterations(2 * (pictures_in_motion - 1));
                }
            }
        }
    }
    return true;
}

[[maybe_unused]] const bool registered = register_terminal_benchmarks();

}  // namespace
