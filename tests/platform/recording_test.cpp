// GIF recordings: the time arithmetic of frames and delays, and recordings of pictures shown at
// given times decoded back with giflib, each frame drawn over those before it as a browser draws
// it and compared with the picture that was on the screen at its time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapter.h"
#include "platform/display_stretch.h"
#include "platform/outputs.h"
#include "platform/recording_pace.h"
#include "support/gif_file.h"

namespace {

namespace fs = std::filesystem;

using platform::recording_slot;
using platform::slot_start_hundredths;

TEST(RecordingPace, PicturesBelongToTheSlotTheirTimeFallsIn) {
    struct Case {
        double seconds;
        int frames_per_second;
        int64_t slot;
    };
    const Case cases[] = {
        {0.0, 30, 0},        {1.0 / 60, 30, 0},
        {2.0 / 60, 30, 1},  // a retrace that lands on a slot's start, whatever the rounding
        {29.0 / 30, 30, 29}, {0.9999, 30, 29},
        {7.0 / 7, 7, 7},     {0.019, 50, 0},
        {0.02, 50, 1},       {86400.0 * 365, 50, int64_t{86400} * 365 * 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recording_slot(c.seconds, c.frames_per_second), c.slot)
            << c.seconds << " s at " << c.frames_per_second;
    }
    // Every retrace of a virtual clock at any rate falls in the slot its exact time gives.
    for (const int rate : {10, 30, 60, 144, 240}) {
        for (const int frames_per_second : {1, 7, 30, 50}) {
            for (int64_t retrace = 0; retrace < 3 * rate; ++retrace) {
                const double seconds = static_cast<double>(retrace) / rate;
                ASSERT_EQ(recording_slot(seconds, frames_per_second),
                          retrace * frames_per_second / rate)
                    << retrace << " at " << rate << " Hz, " << frames_per_second;
            }
        }
    }
}

TEST(RecordingPace, DelaysAlternateAndAddUpToTheTimeToTheHundredth) {
    EXPECT_EQ(slot_start_hundredths(1, 30), 3);
    EXPECT_EQ(slot_start_hundredths(2, 30), 7);
    EXPECT_EQ(slot_start_hundredths(3, 30), 10);
    EXPECT_EQ(slot_start_hundredths(1, 40), 3);  // 2.5 rounds up
    EXPECT_EQ(slot_start_hundredths(1, 50), 2);
    for (int frames_per_second = 1; frames_per_second <= platform::max_recording_fps;
         ++frames_per_second) {
        const int64_t low = 100 / frames_per_second;
        const int64_t high = (100 + frames_per_second - 1) / frames_per_second;
        int64_t total = 0;
        // Ten seconds, starting from a slot far into a run.
        const int64_t first = int64_t{frames_per_second} * 3600 * 20;
        for (int64_t slot = first; slot < first + 10 * frames_per_second; ++slot) {
            const int64_t delay = slot_start_hundredths(slot + 1, frames_per_second) -
                                  slot_start_hundredths(slot, frames_per_second);
            ASSERT_GE(delay, platform::min_gif_delay) << frames_per_second;
            ASSERT_TRUE(delay == low || delay == high) << frames_per_second << ": " << delay;
            total += delay;
        }
        EXPECT_EQ(total, 1000) << frames_per_second;
    }
}

TEST(RecordingPace, TheLastFrameEndsWithTheRunAndLongDelaysAreCarriedOn) {
    EXPECT_EQ(platform::recording_end_hundredths(29, 1.0, 30), 100);
    EXPECT_EQ(platform::recording_end_hundredths(29, 2.504, 30), 250);
    // Never shown for less than browsers keep: the slot starts at 97.
    EXPECT_EQ(platform::recording_end_hundredths(29, 0.975, 30), 99);
    struct Case {
        int64_t delay, first;
    };
    for (const Case& c : {Case{3, 3}, Case{65535, 65535}, Case{65536, 65533}, Case{65537, 65535},
                          Case{200000, 65535}}) {
        EXPECT_EQ(platform::first_delay_part(c.delay), c.first) << c.delay;
        EXPECT_TRUE(c.delay == c.first || c.delay - c.first >= platform::min_gif_delay);
    }
}

size_t screen_hash(const std::vector<uint8_t>& rgb) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()));
}

// What is drawn between two pictures.
enum class Change {
    spoke,    // a spoke turns a step: the last one erased, the next drawn in the next colour
    nothing,  // nothing drawn at all
    redrawn,  // the same spoke drawn again: changed, but every pixel looks as it did
    palette,  // the spoke turns and entry 1 takes a colour it never had
    // Eight spokes in entry 1 across a line in entry 2 that stays, one more and one fewer each
    // time, and entry 1 takes a new colour: most of what is there changes colour, around a
    // colour that stays.
    recolour,
};

struct Case {
    const char* name;
    int16_t mode;
    int frames_per_second;
    double first_seconds;      // when the first picture is shown
    std::vector<double> gaps;  // seconds from each picture to the next, repeated to the count
    int pictures;
    Change change;
    double end_seconds;  // when the run ends, after the last picture
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// A recording made from an adapter's pictures at times a test sets: what each slot showed last
// is noted, and the decoded recording compared with it.
class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "recording-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = (folder_ / "run.gif").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    void start(int frames_per_second, int64_t limit_bytes = 100'000'000) {
        frames_per_second_ = frames_per_second;
        platform::RecordingSettings settings;
        settings.path = path_;
        settings.frames_per_second = frames_per_second;
        settings.limit_bytes = limit_bytes;
        settings.seconds_now = [this] { return now_; };
        settings.say = [this](const std::string& line) { said_.push_back(line); };
        recorder_ = platform::make_recording_observer(settings);
    }

    void show_at(double seconds) {
        now_ = seconds;
        const platform::Picture picture = adapter_.picture();
        recorder_->shown(picture);
        latest_by_slot_[recording_slot(seconds, frames_per_second_)] =
            screen_hash(platform::stretch_to_display(picture));
        adapter_.mark_shown();
    }

    bool finish_at(double seconds, std::string& error) {
        now_ = seconds;
        return recorder_->finish(error);
    }

    void draw(Change change, int step) {
        if (change == Change::nothing) {
            return;
        }
        if (change == Change::recolour) {
            if (step == 0) {
                adapter_.set_draw_colour(2);
                adapter_.move_to(0, 200);
                adapter_.line_to(639, 220);
            }
            adapter_.set_palette(1, static_cast<uint32_t>(0x010203 * (step % 20) + 0x200000));
            const auto spoke_at = [this](int spoke, int16_t colour) {
                adapter_.set_draw_colour(colour);
                adapter_.move_to(static_cast<int16_t>(100 + spoke * 9), 20);
                adapter_.line_to(static_cast<int16_t>(140 + spoke * 9), 380);
            };
            if (step >= 8) {
                spoke_at(step - 8, 0);  // the oldest goes, so black is among the frame's colours
            }
            spoke_at(step, 1);
            return;
        }
        const auto end_of = [](int spoke) {
            const double angle = spoke * 0.37;
            return std::pair<int16_t, int16_t>(static_cast<int16_t>(320 + 200 * std::cos(angle)),
                                               static_cast<int16_t>(170 + 160 * std::sin(angle)));
        };
        const int spoke = change == Change::redrawn ? 0 : step;
        if (step > 0 && change != Change::redrawn) {
            adapter_.set_draw_colour(0);
            adapter_.move_to(320, 170);
            adapter_.line_to(end_of(spoke - 1).first, end_of(spoke - 1).second);
        }
        adapter_.set_draw_colour(
            static_cast<int16_t>(change == Change::palette ? 1 : 1 + spoke % 15));
        adapter_.move_to(320, 170);
        adapter_.line_to(end_of(spoke).first, end_of(spoke).second);
        if (change == Change::palette) {
            adapter_.set_palette(1, static_cast<uint32_t>(0x000100 * (step % 60) + 0x10));
        }
    }

    // Each slot from the first picture's to the last one's shows, at its start, the last
    // picture shown in it or before it; the delays end where the run ended.
    void expect_plays_as_shown(const test_support::GifAnimation& animation,
                               const std::vector<int>& starts, const std::vector<size_t>& hashes,
                               double end_seconds) {
        ASSERT_FALSE(latest_by_slot_.empty());
        const int64_t first = latest_by_slot_.begin()->first;
        const int64_t last = latest_by_slot_.rbegin()->first;
        const int64_t origin = slot_start_hundredths(first, frames_per_second_);
        EXPECT_EQ(
            animation.total_hundredths(),
            platform::recording_end_hundredths(last, end_seconds, frames_per_second_) - origin);
        size_t expected = 0;
        for (int64_t slot = first; slot <= last; ++slot) {
            if (const auto found = latest_by_slot_.find(slot); found != latest_by_slot_.end()) {
                expected = found->second;
            }
            const int64_t at = slot_start_hundredths(slot, frames_per_second_) - origin;
            size_t frame = 0;
            while (frame + 1 < starts.size() && starts[frame + 1] <= at) {
                ++frame;
            }
            ASSERT_EQ(hashes[frame], expected) << "slot " << slot << ", frame " << frame;
        }
    }

    fs::path folder_;
    std::string path_;
    platform::Adapter adapter_{platform::AdapterKind::vga};
    std::unique_ptr<platform::PictureObserver> recorder_;
    std::vector<std::string> said_;
    std::map<int64_t, size_t> latest_by_slot_;
    double now_ = 0;
    int frames_per_second_ = 30;
};

// The decoded recording: when each frame starts, in hundredths, and what the screen shows then.
struct Played {
    test_support::GifAnimation animation;
    std::vector<int> starts;
    std::vector<size_t> hashes;
};

Played play(const std::string& path) {
    Played played;
    std::string error;
    int start = 0;
    EXPECT_TRUE(test_support::read_gif(
        path, played.animation, error,
        [&](const test_support::GifFrame& frame, const std::vector<uint8_t>& screen) {
            played.starts.push_back(start);
            played.hashes.push_back(screen_hash(screen));
            start += frame.delay_hundredths;
        }))
        << error;
    return played;
}

class RecordingCases : public Recording, public ::testing::WithParamInterface<Case> {};

TEST_P(RecordingCases, EachSlotShowsThePictureShownLastInItAndTheDelaysAddUp) {
    const Case& c = GetParam();
    ASSERT_TRUE(adapter_.select_mode(c.mode));
    start(c.frames_per_second);
    double seconds = c.first_seconds;
    for (int i = 0; i < c.pictures; ++i) {
        // Something to show first, even where nothing changes after it.
        const bool still = c.change == Change::nothing || c.change == Change::redrawn;
        draw(i == 0 && still ? Change::spoke : c.change, i);
        show_at(seconds);
        seconds += c.gaps[static_cast<size_t>(i) % c.gaps.size()];
    }
    std::string error;
    ASSERT_TRUE(finish_at(c.end_seconds, error)) << error;
    const Played played = play(path_);
    const test_support::GifAnimation& animation = played.animation;
    EXPECT_EQ(animation.width, platform::display_width);
    EXPECT_EQ(animation.height, platform::display_height);
    EXPECT_TRUE(animation.loops_forever);
    ASSERT_FALSE(animation.frames.empty());
    EXPECT_EQ(animation.frames[0].width, platform::display_width);
    EXPECT_EQ(animation.frames[0].height, platform::display_height);
    for (const test_support::GifFrame& frame : animation.frames) {
        EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
        EXPECT_GE(frame.delay_hundredths, platform::min_gif_delay);
    }
    expect_plays_as_shown(animation, played.starts, played.hashes, c.end_seconds);
    if (c.change == Change::nothing || c.change == Change::redrawn) {
        // Pictures that look as the last frame left the screen add no frame.
        EXPECT_EQ(animation.frames.size(), 1u);
    }
    if (c.change == Change::palette || c.change == Change::recolour) {
        bool local = false;
        for (const test_support::GifFrame& frame : animation.frames) {
            local = local || frame.local_colour_table;
        }
        EXPECT_TRUE(local) << "colours the recording's table lacks come in a table of their own";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, RecordingCases,
    ::testing::Values(
        // The default: retraces at 60 Hz on a virtual clock, two pictures a frame.
        Case{"retraces_at_60_frames_at_30", 18, 30, 0.0, {1.0 / 60}, 120, Change::spoke, 2.0},
        // Fewer pictures than slots: a frame is shown on until the next picture.
        Case{"pictures_at_10_frames_at_50", 18, 50, 0.0, {0.1}, 12, Change::spoke, 1.2},
        // A real clock: pictures late, early and in bursts, the run starting after a while.
        Case{"uneven_pictures",
             18,
             30,
             3.31,
             {0.013, 0.031, 0.002, 0.07, 0.033},
             60,
             Change::spoke,
             5.2},
        Case{"nothing_changes", 18, 30, 0.0, {1.0 / 60}, 30, Change::nothing, 0.5},
        Case{"same_lines_again", 18, 30, 0.0, {1.0 / 60}, 30, Change::redrawn, 0.5},
        Case{"palette_moves_on", 18, 25, 0.0, {1.0 / 60}, 90, Change::palette, 1.5},
        Case{"palette_recolours_most", 18, 30, 0.0, {1.0 / 30}, 40, Change::recolour, 1.4},
        // 350 lines stretched to 480: some rows of the recording repeat a row of the picture.
        Case{"ega_rows_stretched", 16, 30, 0.0, {1.0 / 60}, 40, Change::spoke, 0.7},
        Case{"cga_two_colours", 6, 30, 0.0, {1.0 / 60}, 40, Change::spoke, 0.7},
        // Longer than a GIF delay can say: the frame is carried on by frames that change nothing.
        Case{"a_picture_shown_for_twenty_minutes",
             18,
             30,
             0.0,
             {1200.0, 0.5},
             3,
             Change::spoke,
             1201.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST_F(Recording, NothingShownWritesNothing) {
    start(30);
    std::string error;
    EXPECT_TRUE(finish_at(5.0, error)) << error;
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Recording, AtItsLimitItSaysSoOnceAndEndsPlayable) {
    constexpr int64_t limit = 40'000;
    ASSERT_TRUE(adapter_.select_mode(18));
    start(30, limit);
    int shown = 0;
    for (; shown < 400; ++shown) {
        draw(Change::spoke, shown);
        show_at(shown / 30.0);
    }
    std::string error;
    ASSERT_TRUE(finish_at(shown / 30.0, error)) << error;
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_EQ(said_[0], "recording '" + path_ + "' reached its size limit of " +
                            std::to_string(limit) + " bytes; no more frames are added");
    EXPECT_LE(fs::file_size(path_), static_cast<uintmax_t>(limit));
    const Played played = play(path_);
    EXPECT_GT(played.animation.frames.size(), 2u);
    EXPECT_LT(played.animation.frames.size(), static_cast<size_t>(shown - 1));
}

TEST_F(Recording, AFileThatCannotBeWrittenIsAOneLineReasonAndLeavesNothing) {
    for (const std::string& path :
         {(folder_ / "gone" / "run.gif").string(), std::string("/dev/full")}) {
        path_ = path;
        ASSERT_TRUE(adapter_.select_mode(18));
        start(30);
        for (int i = 0; i < 10; ++i) {
            draw(Change::spoke, i);
            show_at(i / 30.0);
        }
        std::string error;
        EXPECT_FALSE(finish_at(1.0, error));
        EXPECT_EQ(error.rfind("cannot write recording file '" + path + "': ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

}  // namespace
