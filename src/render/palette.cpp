#include "render/palette.h"

#include <cmath>
#include <cstdlib>

#include "driver/random.h"
#include "driver/scene_model.h"
#include "platform/services.h"

namespace {

constexpr int full_level = 63;
// Random colours darker than this, in the sum of their three levels, are drawn again.
constexpr int least_random_brightness = 96;

int level_of(double value) {
    return static_cast<int>(value);
}

// Each channel's level follows the sine of the phase, the three a third of a turn apart; folded
// takes its magnitude, so the colours repeat every half turn.
uint32_t folded_rainbow(double phase) {
    return palette_colour(level_of(std::fabs(full_level * std::sin(phase))),
                          level_of(std::fabs(full_level * std::sin(phase + two_thirds_pi))),
                          level_of(std::fabs(full_level * std::sin(phase + four_thirds_pi))));
}

int clipped_level(double value) {
    int level = level_of(value);
    return level < 0 ? 0 : level;
}

// As folded, but the negative half of each sine is black, so the colours repeat every turn.
uint32_t clipped_rainbow(double phase) {
    return palette_colour(clipped_level(full_level * std::sin(phase)),
                          clipped_level(full_level * std::sin(phase + two_thirds_pi)),
                          clipped_level(full_level * std::sin(phase + four_thirds_pi)));
}

void random_colours() {
    for (int i = 1; i <= colour_count; ++i) {
        int red, green, blue;
        do {
            red = random_number() % 64;
            green = random_number() % 64;
            blue = random_number() % 64;
        } while (red + green + blue < least_random_brightness);
        set_palette_colour(static_cast<int16_t>(i), palette_colour(red, green, blue));
    }
}

void rainbow_spread(uint32_t (*colour_of)(double)) {
    for (int i = 1; i <= colour_count; ++i) {
        set_palette_colour(static_cast<int16_t>(i), colour_of(palette_phase));
        palette_phase = palette_phase + two_pi / colour_count;
    }
}

// Channel a rises and falls along half a sine, channel b does the opposite, channel c is fixed.
void two_channel_ramp() {
    int a, b;
    do {
        a = random_number() % 3;
        b = random_number() % 3;
    } while (a == b);
    int c = 3 - a - b;
    int fixed_level = random_number() % 64;
    palette_phase = 0;
    for (int i = 1; i <= colour_count; ++i) {
        int s = level_of(full_level * std::sin(palette_phase));
        uint32_t colour = static_cast<uint32_t>(s) << (8 * a) |
                          static_cast<uint32_t>(full_level - s) << (8 * b) |
                          static_cast<uint32_t>(fixed_level) << (8 * c);
        set_palette_colour(static_cast<int16_t>(i), colour);
        palette_phase = palette_phase + pi / colour_count;
    }
}

// One hue, each entry a little darker than the one before.
void shaded_hue() {
    int red, green, blue;
    do {
        red = random_number() % 3;
        green = random_number() % 3;
        blue = random_number() % 3;
    } while (red != 2 && green != 2 && blue != 2);
    for (int i = 1; i <= colour_count; ++i) {
        int16_t level =
            static_cast<int16_t>(16 + static_cast<int16_t>(16 * (colour_count - i)) / colour_count);
        set_palette_colour(static_cast<int16_t>(i),
                           palette_colour(red * level, green * level, blue * level));
    }
}

}  // namespace

void palette_step() {
    switch (palette_mode) {
        case palette_folded_cycle:
            set_palette_colour(1, folded_rainbow(palette_phase));
            break;
        case palette_clipped_cycle:
            set_palette_colour(1, clipped_rainbow(palette_phase));
            break;
        case palette_random_colours:
            random_colours();
            break;
        case palette_clipped_spread:
            rainbow_spread(clipped_rainbow);
            break;
        case palette_folded_spread:
            rainbow_spread(folded_rainbow);
            break;
        case palette_two_channel_ramp:
            two_channel_ramp();
            break;
        case palette_shaded_hue:
            shaded_hue();
            break;
        default:
            break;
    }
    // The colours of effects 3 to 7 are given once, in the scene's first frame.
    if (palette_mode >= palette_random_colours && palette_mode <= palette_shaded_hue) {
        palette_mode = palette_none;
    }
    palette_phase = palette_phase + angle_step / 4.0;
}
