// What every scene promises the frame step, over many seeds and, for the animated scenes, many
// frames at every pace the frame step can give them.

#include <gtest/gtest.h>

#include <string>

#include "scene_checks.h"

namespace {

using scene_checks::SceneTest;

struct SceneKind {
    const char* name;
    void (*build)();
    void (*animate)();
    int16_t animator;
};

const SceneKind scene_kinds[] = {
    {"nested cubes", build_cube_nest, nullptr, 0},
    {"globe", build_globe, nullptr, 0},
    {"digital clock", build_digital_clock, animate_digital_clock, 1},
    {"analog clock", build_analog_clock, animate_analog_clock, 2},
    {"star burst", build_star_burst, nullptr, 0},
    {"hand mixer", build_hand_mixer, animate_hand_mixer, 3},
    {"box fan", build_box_fan, animate_box_fan, 4},
};

class SceneInvariantsTest : public SceneTest, public ::testing::WithParamInterface<SceneKind> {};

TEST_P(SceneInvariantsTest, KeepsWithinTheTablesEveryFrame) {
    const SceneKind& kind = GetParam();
    constexpr int seeds = 40;
    constexpr int frames = 400;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        seed_random(static_cast<uint32_t>(seed));
        scene_checks::fill_with_stale_scene();
        kind.build();
        ASSERT_EQ(scene_animator, kind.animator);
        if (kind.animate == nullptr) {
            ASSERT_TRUE(scene_checks::scene_is_sound());
            continue;
        }
        // The main cycle starts every scene at one degree a frame; the frame step then moves
        // the step anywhere up to three degrees, and the clock anywhere in the day.
        angle_step = degree;
        for (int frame = 0; frame < frames; ++frame) {
            last_ticks = random_number() * 48 % 1573040;
            kind.animate();
            ASSERT_TRUE(scene_checks::scene_is_sound()) << "frame " << frame;
            angle_step = degree * (1 + random_number() % 200 / 100.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllScenes, SceneInvariantsTest, ::testing::ValuesIn(scene_kinds),
                         [](const ::testing::TestParamInfo<SceneKind>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (*c != ' ') {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
