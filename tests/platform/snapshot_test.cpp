// PNG snapshots: read back with libpng, as a 4:3 display shows each mode.
#include "platform/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/adapter.h"
#include "support/png_file.h"

namespace {

namespace fs = std::filesystem;

using platform::Adapter;
using platform::AdapterKind;
using platform::Rgb;

// Each test works in a temporary folder of its own: it draws on an adapter, writes the picture
// there as a PNG, then reads the file back and compares single pixels. Listing the folder
// afterwards shows whether the writer left anything beside the finished file.
class SnapshotTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "snapshot-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so it needs the string's own writable buffer. On
        // failure the assertion leaves before folder_ is set, and TearDown gets an empty path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Looks at the top level only, and the order of entries is unspecified, so comparing the
    // result directly suits folders of at most one entry.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder_;
};

// A snapshot's pixels, looked up by position.
struct Image : test_support::RgbImage {
    Rgb at(unsigned x, unsigned y) const {
        // Rows are packed without padding, three bytes a pixel: in a 640 wide image (7, 5) starts
        // at byte (5 x 640 + 7) x 3 = 9621. The position must lie inside the image, as nothing
        // checks it here.
        const uint8_t* p = &rgb[(y * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
};

Image read_png(const fs::path& path) {
    Image image;
    std::string error;
    if (!test_support::read_png_rgb(path.string(), image, error)) {
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and the test goes on with whatever the image holds.
        ADD_FAILURE() << error;
    }
    return image;
}

// Palette values hold six bits a channel with red in the lowest byte, so 0x3F becomes 255. In the
// next one green 0x2A, 42 of 63, becomes 170.
constexpr uint32_t red = 0x00003F;
constexpr uint32_t green_blue = 0x3F2A00;

TEST_F(SnapshotTest, FullHeightModeIsWrittenPixelForPixel) {
    auto adapter = std::make_unique<Adapter>(AdapterKind::vga);
    ASSERT_TRUE(adapter->select_mode(18));
    adapter->set_palette(4, red);
    adapter->set_draw_colour(4);
    adapter->move_to(7, 5);
    adapter->line_to(7, 5);
    // The last pixel of the last row shows that no row or column is cut off.
    adapter->move_to(639, 479);
    adapter->line_to(639, 479);

    const fs::path path = folder_ / "vga.png";
    std::string error;
    ASSERT_TRUE(platform::write_snapshot_png(path.string(), adapter->picture(), error)) << error;
    const Image image = read_png(path);
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    EXPECT_EQ(image.at(7, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(image.at(639, 479), (Rgb{255, 0, 0}));
    // The neighbours to the right and below stay black, so the dot was neither widened nor
    // repeated.
    EXPECT_EQ(image.at(8, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(image.at(7, 6), (Rgb{0, 0, 0}));
    EXPECT_EQ(files(), std::vector<std::string>{"vga.png"});
}

TEST_F(SnapshotTest, ShorterModesAreStretchedToTheDisplaysHeight) {
    // Mode 6 row 1 covers display rows 3 and 4 (row y shows source row y x 200 / 480); mode 16
    // row 349 covers the last display row.
    auto adapter = std::make_unique<Adapter>(AdapterKind::cga);
    ASSERT_TRUE(adapter->select_mode(6));
    adapter->set_palette(1, green_blue);
    adapter->move_to(0, 1);
    adapter->line_to(639, 1);
    adapter->move_to(3, 199);
    adapter->line_to(3, 199);

    const fs::path path = folder_ / "cga.png";
    std::string error;
    ASSERT_TRUE(platform::write_snapshot_png(path.string(), adapter->picture(), error)) << error;
    const Image image = read_png(path);
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    const Rgb lit{0, 170, 255};
    const Rgb black{0, 0, 0};
    // Row 2 shows source row 0 (2 x 200 / 480 = 0.83), and row 5 shows source row 2 (2.08).
    EXPECT_EQ(image.at(100, 2), black);
    EXPECT_EQ(image.at(100, 3), lit);
    EXPECT_EQ(image.at(639, 4), lit);
    EXPECT_EQ(image.at(100, 5), black);
    // 477 x 200 / 480 = 198.75 still shows row 198, while 478 gives 199.17, the lit last row.
    EXPECT_EQ(image.at(3, 477), black);
    EXPECT_EQ(image.at(3, 478), lit);
    EXPECT_EQ(image.at(3, 479), lit);

    auto enhanced = std::make_unique<Adapter>(AdapterKind::ega);
    ASSERT_TRUE(enhanced->select_mode(16));
    enhanced->move_to(0, 349);
    enhanced->line_to(0, 349);
    ASSERT_TRUE(platform::write_snapshot_png(path.string(), enhanced->picture(), error)) << error;
    const Image stretched = read_png(path);
    EXPECT_EQ(stretched.at(0, 479), (Rgb{255, 255, 255}));
    EXPECT_EQ(stretched.at(0, 478), black);  // 478 x 350 / 480 = 348
}

TEST_F(SnapshotTest, TextModeGivesABlackImage) {
    // No mode is selected, so the adapter is still in its starting text mode.
    Adapter adapter(AdapterKind::vga);
    const fs::path path = folder_ / "text.png";
    std::string error;
    ASSERT_TRUE(platform::write_snapshot_png(path.string(), adapter.picture(), error)) << error;
    const Image image = read_png(path);
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    EXPECT_EQ(std::count(image.rgb.begin(), image.rgb.end(), 0), 640 * 480 * 3);
}

TEST_F(SnapshotTest, FailedWriteSaysWhyAndLeavesNoFile) {
    Adapter adapter(AdapterKind::vga);
    ASSERT_TRUE(adapter.select_mode(18));
    std::string error;

    const fs::path missing_folder = folder_ / "missing" / "shot.png";
    EXPECT_FALSE(platform::write_snapshot_png(missing_folder.string(), adapter.picture(), error));
    EXPECT_NE(error.find(missing_folder.string()), std::string::npos) << error;

    // The file can be made beside the name but not put in its place: a folder is there.
    const fs::path taken = folder_ / "taken.png";
    fs::create_directory(taken);
    // An entry inside keeps the folder from being removed as an empty one to make way for the
    // file.
    fs::create_directory(taken / "inside");
    // Cleared so that the message checked below can only come from this second failure.
    error.clear();
    EXPECT_FALSE(platform::write_snapshot_png(taken.string(), adapter.picture(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(files(), std::vector<std::string>{"taken.png"});
}

TEST_F(SnapshotTest, ReplacesAnEarlierFileWhole) {
    const fs::path path = folder_ / "again.png";
    // The temporary stream is closed at the end of this statement, so the old content is in the
    // file before the snapshot is written.
    std::ofstream(path) << "not a picture";
    Adapter adapter(AdapterKind::vga);
    ASSERT_TRUE(adapter.select_mode(16));
    std::string error;
    ASSERT_TRUE(platform::write_snapshot_png(path.string(), adapter.picture(), error)) << error;
    EXPECT_EQ(read_png(path).height, 480u);
    EXPECT_EQ(files(), std::vector<std::string>{"again.png"});
}

}  // namespace
