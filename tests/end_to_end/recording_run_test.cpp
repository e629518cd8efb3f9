// Recordings of whole runs: the program's own pictures, recorded in this process and by the real
// binary, decoded with giflib and compared with what was shown; and what the binary does with a
// recording that cannot be made, or a run that a signal ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/main_cycle.h"
#include "platform/display_stretch.h"
#include "platform/machine.h"
#include "platform/outputs.h"
#include "platform/recording_pace.h"
#include "support/gif_file.h"
#include "support/png_file.h"
#include "support/program_state.h"
#include "support/run_program.h"

namespace {

using test_support::run_program;

// Reduces a screen to one number, so that a run keeps a hash for each picture instead of its
// pixels. Equal bytes give equal hashes within this process, which is enough because the watcher
// and the decoded recording are both hashed here, from RGB bytes in the same order.
size_t screen_hash(const std::vector<uint8_t>& rgb) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()));
}

// Notes, for each slot of the recording, what the latest picture shown in it looked like.
class SlotWatcher final : public platform::PictureObserver {
  public:
    explicit SlotWatcher(int frames_per_second) : frames_per_second_(frames_per_second) {}
    // A headless run shows 60 pictures a second by default, so at 25 slots a second two or three
    // share a slot; each assignment replaces the one before, leaving the last. A slot in which
    // nothing was shown gets no entry. The picture is stretched before hashing because the
    // recording holds the display's shape, not the adapter's.
    void shown(const platform::Picture& picture) override {
        const double seconds = platform::machine().clock->seconds_since_start();
        latest[platform::recording_slot(seconds, frames_per_second_)] =
            screen_hash(platform::stretch_to_display(picture));
    }
    bool finish(std::string&) override {
        end_seconds = platform::machine().clock->seconds_since_start();
        return true;
    }
    // Ordered by slot: the test takes the first and last slots from its two ends.
    std::map<int64_t, size_t> latest;
    double end_seconds = 0;

  private:
    int frames_per_second_;
};

class RecordedRun : public ::testing::Test {
  protected:
    std::string folder = test_support::temporary_folder();
    // Built from the folder, so it has to stay declared after it.
    std::string recording = folder + "/run.gif";
    void TearDown() override {
        std::string command = "rm -rf '" + folder + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
};

// The program runs here on the headless machine, as main runs it, with the recorder and a watcher
// of the same pictures: at the start of every slot the recording shows what was shown last.
TEST_F(RecordedRun, EverySlotOfAProgramsRunShowsItsLatestPicture) {
    // GIF delays are whole hundredths of a second, and 25 a second makes each slot exactly 4 of
    // them.
    constexpr int frames_per_second = 25;
    struct Run {
        platform::AdapterKind adapter;
        uint32_t seed;
        std::vector<std::string> switches;
        double seconds;
    };
    for (const Run& run : {Run{platform::AdapterKind::vga, 4, {}, 3.0},  // a star burst
                           Run{platform::AdapterKind::ega, 8, {}, 3.0},  // a globe, 350 lines
                           Run{platform::AdapterKind::vga, 7, {"/T", "5"}, 5.5}}) {  // two scenes
        SCOPED_TRACE(run.seed);
        // All the runs of this loop share one process, so what one leaves in the program's state
        // must not reach the next.
        test_support::reset_program_state();
        platform::Options options;
        options.display = "headless";
        options.adapter = run.adapter;
        options.seed = run.seed;
        // 10:08:00 as seconds after midnight, 36480.
        options.start_time = 10 * 3600 + 8 * 60;
        options.seconds = run.seconds;
        // The switches are joined with nothing between them behind one leading space, and a
        // carriage return ends the tail, as DOS does it: "/T" and "5" become " /T5\r", and no
        // switches give " \r".
        std::string tail = " ";
        for (const std::string& word : run.switches) {
            tail += word;
        }
        platform::start_in_process(options, tail + "\r");
        platform::RecordingSettings settings;
        settings.path = recording;
        settings.frames_per_second = frames_per_second;
        // The same clock as the watcher reads, so that both put a picture in a slot by the same
        // time.
        settings.seconds_now = [] { return platform::machine().clock->seconds_since_start(); };
        // These runs should give the recorder nothing to report, so any line it says fails the
        // test.
        settings.say = [](const std::string& line) { ADD_FAILURE() << line; };
        auto watcher = std::make_unique<SlotWatcher>(frames_per_second);
        // Taken before the pointer is moved into the machine's observers. The move hands over
        // ownership but leaves the watcher where it is, so its notes can still be read after the
        // run.
        SlotWatcher& watched = *watcher;
        platform::machine().observers.push_back(platform::make_recording_observer(settings));
        platform::machine().observers.push_back(std::move(watcher));
        // The program's exit arrives as an exception. Catching it here lets the test go on to read
        // the recording.
        try {
            run_demonstration();
        } catch (const platform::ProgramExit& exit) {
            EXPECT_EQ(exit.status, 0);
        }

        test_support::GifAnimation animation;
        std::vector<int> starts;
        std::vector<size_t> hashes;
        std::string error;
        int start = 0;
        // Each frame starts at the sum of the delays before it: delays of 4, 4 and 8 give starts
        // of 0, 4 and 8. The two vectors stay in step, one entry a frame.
        ASSERT_TRUE(test_support::read_gif(
            recording, animation, error,
            [&](const test_support::GifFrame& frame, const std::vector<uint8_t>& screen) {
                starts.push_back(start);
                hashes.push_back(screen_hash(screen));
                start += frame.delay_hundredths;
            }))
            << error;
        ASSERT_FALSE(watched.latest.empty());
        const int64_t first = watched.latest.begin()->first;
        const int64_t last = watched.latest.rbegin()->first;
        const int64_t origin = platform::slot_start_hundredths(first, frames_per_second);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(animation.total_hundredths(), std::lround(run.seconds * 100));
        size_t expected = 0;
        size_t frame = 0;
        // A slot without a picture of its own keeps the hash of the slot before. The first slot is
        // a key of the map, so the initial 0 is never compared.
        for (int64_t slot = first; slot <= last; ++slot) {
            if (const auto found = watched.latest.find(slot); found != watched.latest.end()) {
                expected = found->second;
            }
            const int64_t at = platform::slot_start_hundredths(slot, frames_per_second) - origin;
            // Moves to the last frame that has started by this slot. With starts of 0, 4 and 12,
            // the slot at 8 stays on the second frame, whose longer delay covers it. Slot times
            // only grow, so the search never has to go back.
            while (frame + 1 < starts.size() && starts[frame + 1] <= at) {
                ++frame;
            }
            ASSERT_EQ(hashes[frame], expected) << "slot " << slot;
        }
        // Scenes that turn change something at every slot.
        EXPECT_GT(animation.frames.size(), static_cast<size_t>(last - first) * 9 / 10);
    }
}

TEST_F(RecordedRun, TheLastFrameIsTheSnapshotPixelForPixel) {
    const std::string snapshot = folder + "/last.png";
    const auto run =
        run_program({"--display=headless", "--seed=2", "--time=10:08:00", "--seconds=3",
                     "--record-fps=20", "--record=" + recording, "--snapshot=" + snapshot});
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error, "");
    test_support::GifAnimation animation;
    std::string error;
    ASSERT_TRUE(test_support::read_gif(recording, animation, error)) << error;
    // Three seconds at 20 a second are 60 slots of 5 hundredths; the exact count also means that
    // no two slots were merged into one frame.
    EXPECT_EQ(animation.frames.size(), 60u);
    EXPECT_EQ(animation.total_hundredths(), 300);
    test_support::RgbImage image;
    ASSERT_TRUE(test_support::read_png_rgb(snapshot, image, error)) << error;
    EXPECT_TRUE(animation.last_screen == image.rgb);
}

// A run that a signal ends leaves a recording of what was shown up to then, whole.
TEST_F(RecordedRun, ARunEndedByASignalLeavesAPlayableRecording) {
    // The run asks for far more seconds than it can reach before the signal, so only the signal
    // ends it.
    const auto run = run_program({"--display=headless", "--seed=5", "--time=10:08:00",
                                  "--seconds=100000", "--record=" + recording},
                                 "", SIGTERM, 700);
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.error, "");
    test_support::GifAnimation animation;
    std::string error;
    ASSERT_TRUE(test_support::read_gif(recording, animation, error)) << error;
    EXPECT_GT(animation.frames.size(), 10u);
    EXPECT_TRUE(animation.loops_forever);
    const std::string listing = folder + "/listing";
    const std::string command = "ls -A '" + folder + "' > '" + listing + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The shell creates the listing before ls starts, so it lists itself. With -A hidden names
    // would show too, so a leftover working file of any name fails this.
    EXPECT_EQ(test_support::read_file(listing), "listing\nrun.gif\n");
}

// A box fan's ten seconds take more than a megabyte.
TEST_F(RecordedRun, AtItsLimitTheRecordingSaysSoOnceAndStaysPlayable) {
    const auto run = run_program({"--display=headless", "--seed=17", "--time=10:08:00",
                                  "--seconds=12", "--record-limit=1", "--record=" + recording});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "wirescape: recording '" + recording +
                             "' reached its size limit of 1 MB; no more frames are added\n");
    struct stat status {};
    ASSERT_EQ(stat(recording.c_str(), &status), 0);
    // The limit counts a megabyte as 1,000,000 bytes, not 1,048,576. The lower bound shows that
    // frames were added until the limit was near, and the status above that reaching it is no
    // failure.
    EXPECT_LE(status.st_size, 1'000'000);
    EXPECT_GT(status.st_size, 900'000);
    test_support::GifAnimation animation;
    std::string error;
    ASSERT_TRUE(test_support::read_gif(recording, animation, error)) << error;
    EXPECT_GT(animation.frames.size(), 100u);
}

// Unlike a row that gives only how the error begins, these give all of it, so a second message
// would fail the row.
struct Refusal {
    const char* name;
    std::string line;  // bash in the test's folder; $W stands for the headless program
    int status;
    const char* error;  // what standard error must be
};

TEST_F(RecordedRun, OutputsThatCannotBeMadeAreRefusedOrReported) {
    const std::string headless =
        std::string(WIRESCAPE_BINARY) + " --display=headless --seed=1 --time=10:08:00";
    // Status 2 goes with an option or path refused at the start, status 1 with a recording that
    // could not be written.
    const std::vector<Refusal> refusals = {
        {"a folder that is not there", "$W --seconds=1 --record=none/run.gif", 2,
         "wirescape: cannot create recording file 'none/run.gif': No such file or directory\n"},
        {"the snapshot's file", "$W --seconds=1 --snapshot=out --record=out", 2,
         "wirescape: --snapshot and --record name the same file 'out'\n"},
        {"the trace's file through a link",
         "touch out; ln -s out link; $W --seconds=1 --trace=out --record=link", 2,
         "wirescape: --trace and --record name the same file 'link'\n"},
        {"a FIFO nobody reads", "mkfifo pipe; $W --seconds=1 --record=pipe", 1,
         "wirescape: cannot write recording file 'pipe': No such device or address\n"},
        {"a full device", "$W --seconds=1 --record=/dev/full", 1,
         "wirescape: cannot write recording file '/dev/full': No space left on device\n"},
        {"a frame rate GIF cannot show", "$W --record=run.gif --record-fps=60", 2,
         "wirescape: option '--record-fps' does not take '60': expected N\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // The row's index, found from its address, names its folder; this works only while the
        // loop variable is a reference into the vector. Separate folders keep one row's "out" from
        // being found by another.
        const std::string scratch = folder + "/" + std::to_string(&refusal - refusals.data());
        ASSERT_EQ(mkdir(scratch.c_str(), 0755), 0);
        // Appended straight after the program's command, so that $? is the program's own status.
        std::string line = refusal.line + "; echo $? >status";
        // Replaces the first $W only, and each row must hold one: without it the position would be
        // npos and replace would throw.
        line.replace(line.find("$W"), 2, headless);
        const test_support::ShellRun ran = test_support::run_shell(scratch, line);
        EXPECT_EQ(ran.status, refusal.status);
        EXPECT_EQ(ran.error, refusal.error);
        struct stat status {};
        // This matters for the frame rate row, which names run.gif in this folder: the option is
        // refused before the file is created.
        EXPECT_NE(stat((scratch + "/run.gif").c_str(), &status), 0);
    }
}

}  // namespace
