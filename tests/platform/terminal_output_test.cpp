// The terminal front-end's output: pictures on a non-blocking descriptor never wait and are
// never cut into, and the restoring writes arrive whole through a terminal that is slow.
#include "platform/frontends/terminal/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/host.h"

namespace {

using platform::host::write_fully;
using platform::terminal::TerminalOutput;

// A pipe as small as the kernel allows, its writing end non-blocking, like a slow terminal.
class SmallPipe : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(ends_), 0);
        capacity_ = fcntl(ends_[1], F_SETPIPE_SZ, 4096);
        ASSERT_GT(capacity_, 0);
        fcntl(ends_[1], F_SETFL, fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
        fcntl(ends_[0], F_SETFL, fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        close(ends_[0]);
        close(ends_[1]);
    }
    std::string read_all_now() {
        std::string got;
        char buffer[8192];
        ssize_t count;
        while ((count = read(ends_[0], buffer, sizeof buffer)) > 0) {
            got.append(buffer, static_cast<size_t>(count));
        }
        return got;
    }
    static std::string pattern(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
        }
        return bytes;
    }

    int ends_[2] = {-1, -1};
    int capacity_ = 0;
};

TEST_F(SmallPipe, WriteFullyGetsEveryByteThroughASlowReader) {
    const std::string bytes = pattern(200000);
    std::string got;
    std::thread reader([&] {
        while (got.size() < bytes.size()) {
            got += read_all_now();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_TRUE(write_fully(ends_[1], bytes.data(), bytes.size(), 5000));
    reader.join();
    EXPECT_EQ(got, bytes);
}

TEST_F(SmallPipe, WriteFullyGivesUpOnATerminalThatTakesNothing) {
    const std::string bytes = pattern(static_cast<size_t>(capacity_) * 3);
    EXPECT_FALSE(write_fully(ends_[1], bytes.data(), bytes.size(), 50));
    EXPECT_EQ(read_all_now(), bytes.substr(0, static_cast<size_t>(capacity_)));
    EXPECT_FALSE(write_fully(-1, "x", 1, 50));
}

TEST_F(SmallPipe, APictureTheTerminalCannotTakeWaitsAndGoesOutInOrder) {
    TerminalOutput output;
    output.attach(ends_[1]);
    const std::string first = pattern(static_cast<size_t>(capacity_) * 2 + 123);
    output.send(first);
    EXPECT_TRUE(output.busy());
    EXPECT_FALSE(output.flush());
    // The bell comes while the picture waits: it goes behind it, not into it.
    output.send("\a", 1);
    std::string got;
    while (output.busy()) {
        got += read_all_now();
        output.flush();
    }
    got += read_all_now();
    EXPECT_EQ(got, first + "\a");

    // With room, a picture goes out at once and nothing waits.
    output.send("short", 5);
    EXPECT_FALSE(output.busy());
    EXPECT_EQ(read_all_now(), "short");
}

TEST_F(SmallPipe, DroppedBytesAreNeverSent) {
    TerminalOutput output;
    output.attach(ends_[1]);
    output.send(pattern(static_cast<size_t>(capacity_) + 10));
    ASSERT_TRUE(output.busy());
    output.drop();
    EXPECT_FALSE(output.busy());
    EXPECT_EQ(read_all_now().size(), static_cast<size_t>(capacity_));
    EXPECT_TRUE(output.flush());
    EXPECT_EQ(read_all_now(), "");
}

}  // namespace
