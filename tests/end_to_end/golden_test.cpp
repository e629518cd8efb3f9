// Golden runs: the real binary, run headless, against the runs recorded from it in tests/golden/.
// Each pins a whole run byte for byte (every platform operation in its trace, every pixel of its
// last picture, its exit status and both output streams), so that work under the program that
// means to keep its behaviour shows at once whether it did. tools/record-golden.sh records them
// again, and only when the behaviour changes on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/golden_run.h"
#include "support/run_program.h"

namespace {

using test_support::GoldenOutcome;

// One row a recorded run, each tests/golden/NAME.golden, whose comment says what it shows.
constexpr const char* golden_runs[] = {
    // Four five-second scenes on each colour adapter; the three runs show all seven scenes.
    "vga",
    "ega",
    "cga",
    // The monochrome monitor's start-up message.
    "mono",
    // /S driven by keys on standard input, with the bell for a key it does not know.
    "adjustment_screen",
    // The BIOS count going back to 0 in the middle of a scene, and clocks on both sides.
    "across_midnight",
    // The fastest and the slowest retrace.
    "fps_240",
    "fps_10",
    // /T, /W and /D together.
    "switches",
};

// Set to 1 by tools/record-golden.sh, which writes what the program does now into the files.
bool recording() {
    const char* value = std::getenv("WIRESCAPE_RECORD_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

class GoldenRun : public testing::TestWithParam<const char*> {
  protected:
    std::string folder = test_support::temporary_folder();
    void TearDown() override {
        std::string command = "rm -rf '" + folder + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
};

TEST_P(GoldenRun, MatchesItsRecording) {
    const std::string path =
        std::string(WIRESCAPE_SOURCE_DIR) + "/tests/golden/" + GetParam() + ".golden";
    test_support::GoldenFile golden;
    std::string error;
    ASSERT_TRUE(test_support::parse_golden(test_support::read_file(path), golden, error))
        << path << ": " << error;

    const std::string trace = folder + "/trace.txt", snapshot = folder + "/snapshot.png";
    const test_support::ProgramRun run = test_support::run_program(
        test_support::with_run_files(golden.arguments, trace, snapshot), golden.input);
    GoldenOutcome observed{
        run.status, run.output, run.error, {}, test_support::summarise_trace_file(trace)};
    ASSERT_TRUE(test_support::summarise_snapshot_file(snapshot, observed.snapshot, error)) << error;

    if (recording()) {
        golden.outcome = observed;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << format_golden(golden);
        GTEST_SKIP() << "recorded " << path;
    }
    ASSERT_TRUE(golden.outcome.has_value())
        << path << " holds no recorded outcome: tools/record-golden.sh records it";
    const GoldenOutcome& recorded = *golden.outcome;

    EXPECT_EQ(observed.status, recorded.status) << "exit status";
    EXPECT_EQ(observed.output, recorded.output) << "standard output";
    EXPECT_EQ(observed.error, recorded.error) << "standard error";
    EXPECT_EQ(observed.snapshot.describe(), recorded.snapshot.describe()) << "snapshot pixels";
    const std::string head_difference =
        test_support::head_difference(recorded.trace.head, observed.trace.head);
    EXPECT_TRUE(observed.trace.head == recorded.trace.head)
        << "the trace's first lines: " << head_difference;
    EXPECT_EQ(observed.trace.describe(), recorded.trace.describe())
        << "the whole trace: " << head_difference;
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenRun, testing::ValuesIn(golden_runs),
                         [](const testing::TestParamInfo<const char*>& row) {
                             return std::string(row.param);
                         });

}  // namespace
