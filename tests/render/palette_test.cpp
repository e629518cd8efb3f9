/*
 * Runs palette_step once per chosen palette_mode and reads the adapter's palette back to see which
 * entries changed and to what. The globals colour_count, palette_mode, palette_phase and
 * angle_step are its input, and it writes the mode and phase back. Modes 1 and 2 stay set and run
 * again, while 3 to 7 act once and reset the mode to 0. Where an effect draws random numbers,
 * ScriptedRandom supplies them in order and its count of used numbers shows how often the effect
 * drew again.
 */
#include "render/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/scene_model.h"
#include "platform/testing.h"
#include "support/program_state.h"

namespace {

using test_support::Machine;
using test_support::ScriptedRandom;

struct Levels {
    int red, green, blue;
    friend bool operator==(const Levels&, const Levels&) = default;
};

// GoogleTest finds this by the argument's namespace and prints readable levels when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const Levels& levels) {
    return out << "(" << levels.red << ", " << levels.green << ", " << levels.blue << ")";
}

// Red sits in the lowest byte, green in the next and blue in the third, each masked to six bits, 0
// to 63.
Levels entry(int index) {
    uint32_t value = platform::current_adapter().palette_value(index);
    return {static_cast<int>(value & 0x3F), static_cast<int>(value >> 8 & 0x3F),
            static_cast<int>(value >> 16 & 0x3F)};
}

class PaletteEffects : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::reset_program_state();
        select_video_mode(18);
        // Mark every entry, so an entry an effect must not touch shows it.
        for (int i = 0; i < 16; ++i) {
            set_palette_colour(static_cast<int16_t>(i), palette_colour(1, 2, 3));
        }
        // The phase moves by a quarter of this step, hence the degree / 4.0 in the expectations.
        angle_step = degree;
    }
    Machine machine;
};

TEST_F(PaletteEffects, ColourCyclesAtPhaseZero) {
    colour_count = 1;
    palette_mode = 1;
    palette_phase = 0;
    palette_step();
    EXPECT_EQ(entry(1), (Levels{0, 54, 54}));
    EXPECT_EQ(palette_mode, 1);  // runs again next frame
    EXPECT_DOUBLE_EQ(palette_phase, degree / 4.0);

    palette_mode = 2;
    // The step above moved the phase, so it goes back to 0 to compare both modes at the same
    // point.
    palette_phase = 0;
    palette_step();
    EXPECT_EQ(entry(1), (Levels{0, 54, 0}));
    EXPECT_EQ(entry(2), (Levels{1, 2, 3}));
}

TEST_F(PaletteEffects, RandomColoursAreDrawnAgainUntilBrightEnough) {
    colour_count = 2;
    palette_mode = 3;
    // Entry 1: 31 + 32 + 32 = 95 is too dark, so three new numbers; entry 2 at once.
    ScriptedRandom draws({31, 32, 32, 64 + 10, 40, 50, 63, 63, 0});
    palette_step();
    EXPECT_EQ(draws.used(), 9u);
    EXPECT_EQ(entry(1), (Levels{10, 40, 50}));
    EXPECT_EQ(entry(2), (Levels{63, 63, 0}));
    EXPECT_EQ(entry(3), (Levels{1, 2, 3}));
    EXPECT_EQ(entry(0), (Levels{1, 2, 3}));
    EXPECT_EQ(palette_mode, 0);
}

TEST_F(PaletteEffects, RainbowSpreadsShareOutATurnAndMoveThePhase) {
    for (int16_t mode : {4, 5}) {
        colour_count = 1;
        // Set on each pass, because the effect clears it.
        palette_mode = mode;
        palette_phase = 0;
        palette_step();
        EXPECT_EQ(entry(1), mode == 4 ? (Levels{0, 54, 0}) : (Levels{0, 54, 54}));
        // Each entry advances the phase by its share of a turn, so a whole turn has been added by
        // the end, plus the usual quarter step.
        EXPECT_DOUBLE_EQ(palette_phase, two_pi + degree / 4.0);
        EXPECT_EQ(palette_mode, 0);
    }
    colour_count = 3;
    palette_mode = 5;
    palette_phase = 0;
    palette_step();
    // A third of a turn apart, the folded colours rotate through the channels.
    EXPECT_EQ(entry(1), (Levels{0, 54, 54}));
    EXPECT_EQ(entry(2), (Levels{54, 54, 0}));
    EXPECT_EQ(entry(3), (Levels{54, 0, 54}));
}

TEST_F(PaletteEffects, TwoChannelRampRedrawsEqualChannels) {
    colour_count = 2;
    palette_mode = 6;
    palette_phase = 1.0;
    // a = b = green is drawn again; then a = red, b = blue, L = 10.
    ScriptedRandom draws({1, 1, 3, 2, 10});
    palette_step();
    EXPECT_EQ(draws.used(), 5u);
    EXPECT_EQ(entry(1), (Levels{0, 10, 63}));
    EXPECT_EQ(entry(2), (Levels{63, 10, 0}));
    // The starting phase of 1.0 leaves no mark on the result: the ramp sets its own. The tolerance
    // allows for rounding in the sums.
    EXPECT_NEAR(palette_phase, pi + degree / 4.0, 1e-12);
    EXPECT_EQ(palette_mode, 0);
}

TEST_F(PaletteEffects, ShadedHueDarkensEntryByEntry) {
    struct Case {
        int16_t count;
        std::vector<int> levels;
    };
    // The levels fit 32 - 16 * i / count, cut to a whole number: with 4 entries the first is 28
    // and the last 16.
    for (const Case& c : {Case{1, {16}}, Case{4, {28, 24, 20, 16}},
                          Case{15, {30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16}}}) {
        colour_count = c.count;
        palette_mode = 7;
        // No channel at 2 in the first draw: drawn again.
        ScriptedRandom draws({1, 0, 1, 2, 0, 1});
        palette_step();
        EXPECT_EQ(draws.used(), 6u);
        for (int i = 1; i <= c.count; ++i) {
            int level = c.levels[i - 1];
            // The accepted draw 2, 0, 1 multiplies the level channel by channel, so level 28 gives
            // (56, 0, 28). The highest, 2 * 30 = 60, still fits in six bits.
            EXPECT_EQ(entry(i), (Levels{2 * level, 0, level}))
                << "count " << c.count << " entry " << i;
        }
        EXPECT_EQ(palette_mode, 0);
    }
}

TEST_F(PaletteEffects, OtherModesOnlyMoveThePhase) {
    colour_count = 3;
    palette_mode = 9;
    palette_phase = 0.5;
    palette_step();
    // Covers all 16 entries, including those within colour_count, which an effect would have
    // changed.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(entry(i), (Levels{1, 2, 3}));
    }
    EXPECT_DOUBLE_EQ(palette_phase, 0.5 + degree / 4.0);
    EXPECT_EQ(palette_mode, 9);
}

}  // namespace
