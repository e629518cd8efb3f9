// The terminal's bytes for the pictures of a whole run, as the terminal front-end shows them,
// against the fewest any writer could send for each (damage_bound.h): the benchmark scenes are
// each scene at its largest, this is the densest run the main cycle makes (seed 25: the nest
// of four cubes in four colours, turning on its own motion), 160 x 50 braille cells under
// tmux's codes.
//
// terminal/run/<colours>/seed25_<pictures a second>  picture_bytes, largest, and the bound's
//     bytes and parts as terminal/against_bound has them; over_3k is the share of pictures over
//     3,000 bytes, bound_over_3k the share whose bound is: pictures no writer could send in 3 KB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver/main_cycle.h"
#include "platform/frontends/terminal/cell_encoder.h"
#include "platform/frontends/terminal/damage_bound.h"
#include "platform/frontends/terminal/terminal_capabilities.h"
#include "platform/machine.h"
#include "platform/testing.h"
#include "terminal_codes.h"

namespace {

using namespace platform::terminal;

constexpr int columns = 160, rows = 50;
constexpr double run_seconds = 12;
// The scene fades in from black over its first two seconds; those pictures are left out.
constexpr long retraces_left_out = 120;
constexpr size_t three_kilobytes = 3000;

struct Totals {
    size_t pictures = 0, bytes = 0, largest = 0, over_3k = 0, bound_over_3k = 0;
    DamageBound bound;
};

// Encodes every shown picture that the terminal's pace lets through (one in every `stride`
// retraces) and adds it to the totals.
class EncodingObserver : public platform::PictureObserver {
  public:
    EncodingObserver(const TerminalCodes& codes, platform::ColourDepth depth, int stride,
                     Totals& totals)
        : codes_(codes),
          encoder_(codes, platform::CellStyle::braille, depth),
          stride_(stride),
          totals_(totals) {
        encoder_.set_size(columns, rows);
    }

    void shown(const platform::Picture& picture) override {
        if (++retraces_ % stride_ != 0) {
            encoder_.skip(picture);
            return;
        }
        before_ = encoder_.shown();
        const CursorPlace cursor = encoder_.cursor();
        const TerminalCell pen = encoder_.pen();
        bytes_.clear();
        encoder_.encode(picture, bytes_);
        if (retraces_ <= retraces_left_out) {
            return;
        }
        const DamageBound bound =
            damage_lower_bound(before_, encoder_.shown(), columns, codes_, cursor, pen);
        ++totals_.pictures;
        totals_.bytes += bytes_.size();
        totals_.largest = std::max(totals_.largest, bytes_.size());
        totals_.over_3k += bytes_.size() > three_kilobytes;
        totals_.bound_over_3k += bound.total() > three_kilobytes;
        totals_.bound.character_bytes += bound.character_bytes;
        totals_.bound.move_bytes += bound.move_bytes;
        totals_.bound.colour_bytes += bound.colour_bytes;
        totals_.bound.runs += bound.runs;
    }
    bool finish(std::string&) override { return true; }

  private:
    const TerminalCodes& codes_;
    CellEncoder encoder_;
    const int stride_;
    Totals& totals_;
    long retraces_ = 0;
    std::vector<TerminalCell> before_;
    std::string bytes_;
};

void encode_run(benchmark::State& state, platform::ColourDepth depth, int stride) {
    const TerminalCodes codes = benchmark_terminal_codes("tmux-256color");
    Totals totals;
    for (auto _ : state) {
        platform::Options options;
        options.display = "headless";
        options.seed = 25;
        options.start_time = 10 * 3600;
        options.seconds = run_seconds;
        platform::start_in_process(options, " /T 120\r");
        platform::machine().observers.push_back(
            std::make_unique<EncodingObserver>(codes, depth, stride, totals));
        platform::settle_change_tracking();
        try {
            run_demonstration();
        } catch (const platform::ProgramExit&) {
        }
    }
    auto per_picture = [&](size_t sum) {
        return static_cast<double>(sum) / static_cast<double>(std::max<size_t>(totals.pictures, 1));
    };
    state.counters["picture_bytes"] = per_picture(totals.bytes);
    state.counters["largest"] = static_cast<double>(totals.largest);
    state.counters["over_3k"] = per_picture(totals.over_3k);
    state.counters["bound_over_3k"] = per_picture(totals.bound_over_3k);
    state.counters["bound_bytes"] = per_picture(totals.bound.total());
    state.counters["bound_characters"] = per_picture(totals.bound.character_bytes);
    state.counters["bound_moves"] = per_picture(totals.bound.move_bytes);
    state.counters["bound_colours"] = per_picture(totals.bound.colour_bytes);
    state.counters["runs"] = per_picture(totals.bound.runs);
    state.counters["times_bound"] = static_cast<double>(totals.bytes) /
                                    static_cast<double>(std::max<size_t>(totals.bound.total(), 1));
}

// At the default 30 pictures a second (a picture every other retrace) and at every retrace.
BENCHMARK_CAPTURE(encode_run, 256_30, platform::ColourDepth::colours256, 2)
    ->Name("terminal/run/braille_256/seed25_30")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_run, 256_60, platform::ColourDepth::colours256, 1)
    ->Name("terminal/run/braille_256/seed25_60")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_run, 24bit_30, platform::ColourDepth::truecolour, 2)
    ->Name("terminal/run/braille_24bit/seed25_30")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
