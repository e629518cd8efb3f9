// What a picture says changed since the one shown before it: never less than what did change
// (or the consumers would show stale pixels), and not much more for a turning wireframe.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/adapter.h"

namespace {

using platform::Adapter;
using platform::AdapterKind;
using platform::Picture;
using platform::PictureChanges;
using platform::PixelRect;

// Edges are half-open: a rectangle with x 8 and width 4 holds columns 8 to 11. The whole flag has
// to be tested first, because a whole change can carry no rectangles at all.
bool inside(const PictureChanges& changes, int x, int y) {
    if (changes.whole) {
        return true;
    }
    for (int i = 0; i < changes.count; ++i) {
        const PixelRect& r = changes.rects[i];
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
            return true;
        }
    }
    return false;
}

// The picture as shown: every pixel's colour, as the monitor shows it.
std::vector<platform::Rgb> shown(const Picture& picture) {
    std::vector<platform::Rgb> colours;
    for (int i = 0; i < picture.width * picture.height; ++i) {
        colours.push_back(picture.colours[picture.pixels[i]]);
    }
    return colours;
}

// Every pixel that looks different is inside the changes; and the rectangles keep their promise
// of order, no shared rows and the cap.
void expect_covered(const std::vector<platform::Rgb>& before, const Picture& after) {
    const std::vector<platform::Rgb> now = shown(after);
    int missed = 0;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            if (!(now[y * after.width + x] == before[y * after.width + x]) &&
                !inside(after.changes, x, y)) {
                ++missed;
            }
        }
    }
    EXPECT_EQ(missed, 0);
    const PictureChanges& changes = after.changes;
    // Fatal on purpose: a count above the cap would send the loop below past the end of the
    // rectangles.
    ASSERT_LE(changes.count, PictureChanges::max_rects);
    for (int i = 0; i < changes.count; ++i) {
        const PixelRect& r = changes.rects[i];
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, after.width);
        EXPECT_LE(r.y + r.height, after.height);
        if (i > 0) {
            // A rectangle at y 16 with height 8 lets the next one start at row 24 at the earliest.
            EXPECT_GE(r.y, changes.rects[i - 1].y + changes.rects[i - 1].height);
        }
    }
}

class PictureChangesTest : public ::testing::TestWithParam<AdapterKind> {};

TEST_P(PictureChangesTest, EveryChangedPixelIsCoveredWhateverIsDrawn) {
    Adapter adapter(GetParam());
    ASSERT_TRUE(adapter.select_mode(GetParam() == AdapterKind::cga   ? mode_640x200x2
                                    : GetParam() == AdapterKind::ega ? mode_640x350x16
                                                                     : mode_640x480x16));
    EXPECT_TRUE(adapter.picture().changes.whole);  // a new mode is a new picture
    adapter.mark_shown();
    // The fixed seed lets a failing picture be reproduced by running the test again.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> near(-200, 840), far(-32768, 32767), colour(0, 15);
    for (int picture = 0; picture < 60; ++picture) {
        const std::vector<platform::Rgb> before = shown(adapter.picture());
        const int lines = picture % 7 == 0 ? 1 : 40;
        for (int line = 0; line < lines; ++line) {
            auto coordinate = [&] {
                return static_cast<int16_t>(line % 9 == 0 ? far(random) : near(random));
            };
            adapter.set_draw_colour(static_cast<int16_t>(colour(random)));
            adapter.move_to(coordinate(), coordinate());
            adapter.line_to(coordinate(), coordinate());
        }
        if (picture % 5 == 2) {
            // Only entries 3, 8 and 13 come up here. Entry 0 must stay out, because changing the
            // background marks the whole picture and coverage would then hold trivially.
            adapter.set_palette(static_cast<int16_t>(1 + picture % 15),
                                static_cast<uint32_t>(random()) & 0x003F3F3F);
        }
        if (picture % 11 == 3) {
            adapter.set_text_cursor(static_cast<int16_t>(1 + picture % 20),
                                    static_cast<int16_t>(1 + picture * 7 % 80));
            adapter.set_text_colour(static_cast<int16_t>(colour(random)));
            adapter.write_text("Press END");
        }
        const Picture after = adapter.picture();
        expect_covered(before, after);
        // Must follow the check, since it empties the changes. It also makes this picture the
        // baseline that the next round's copy is compared with.
        adapter.mark_shown();
        EXPECT_TRUE(adapter.picture().changes.none());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAdapter, PictureChangesTest,
                         ::testing::Values(AdapterKind::vga, AdapterKind::ega, AdapterKind::cga));

TEST(PictureChanges, APaletteChangeMarksOnlyWhereThatEntryIsDrawn) {
    Adapter adapter(AdapterKind::vga);
    adapter.select_mode(mode_640x480x16);
    adapter.set_draw_colour(3);
    adapter.move_to(100, 100);
    adapter.line_to(140, 100);
    adapter.set_draw_colour(4);
    adapter.move_to(100, 400);
    adapter.line_to(500, 400);
    // Drops the changes left by the mode and the two lines, so that what follows comes from the
    // palette alone.
    adapter.mark_shown();

    adapter.set_palette(3, 0x00102030);
    const PictureChanges changes = adapter.picture().changes;
    ASSERT_FALSE(changes.whole);
    ASSERT_EQ(changes.count, 1);
    // The line covers columns 100 to 140, 41 pixels, so one band 60 wide leaves some slack but not
    // a full-width strip.
    EXPECT_LE(changes.rects[0].width * changes.rects[0].height, 60 * platform::change_band_rows);
    EXPECT_TRUE(inside(changes, 120, 100));
    // This point lies on the line in colour 4, whose entry was not touched.
    EXPECT_FALSE(inside(changes, 300, 400));
    adapter.mark_shown();

    adapter.set_palette(3, 0x00102030);  // the colour it already has: nothing to show again
    EXPECT_TRUE(adapter.picture().changes.none());
    adapter.set_palette(0, 0x00010101);  // the background is everywhere
    EXPECT_TRUE(adapter.picture().changes.whole);
    // Without this, the whole flag from the background change would still be set and the check
    // after the clear would prove nothing.
    adapter.mark_shown();
    adapter.clear();
    EXPECT_TRUE(adapter.picture().changes.whole);
}

TEST(PictureChanges, AddingKeepsEverythingAndTheCap) {
    const int width = 640, height = 480;
    PictureChanges caught_up;
    std::vector<PixelRect> all;
    for (int step = 0; step < 50; ++step) {
        PictureChanges later;
        // Bands rise within a step, so rectangles go in from top to bottom without sharing rows.
        // Step 7 gives bands 1, 10, 19 and on to 55.
        for (int band = step % 3; band < 60; band += 7 + step % 5) {
            // Stays on the 640x480 picture: x is at most 599 and the width at most 40, and the
            // lowest band, 59, ends at row 480.
            const PixelRect rect{(step * 37 + band * 11) % 600, band * 8, 1 + step % 40, 8};
            later.include(rect);
            all.push_back(rect);
        }
        caught_up.add(later, width, height);
        ASSERT_LE(caught_up.count, PictureChanges::max_rects);
    }
    // Merging to stay under the cap may widen the area but never lose any, so even the first
    // step's rectangles must still be covered after fifty additions.
    for (const PixelRect& rect : all) {
        EXPECT_TRUE(inside(caught_up, rect.x, rect.y));
        EXPECT_TRUE(inside(caught_up, rect.x + rect.width - 1, rect.y + rect.height - 1));
    }
    PictureChanges whole;
    whole.whole = true;
    caught_up.add(whole, width, height);
    EXPECT_TRUE(caught_up.whole);
    EXPECT_EQ(caught_up.count, 0);
}

}  // namespace
