#include "platform/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host.h"
#include "platform/snapshot.h"

namespace platform {

namespace {

// The trace goes out in whole lines only: a run that is killed leaves every line that reached
// the file whole, and one that ends by an ending signal flushes all of it on its way out.
class TraceFile final : public TraceSink {
  public:
    TraceFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {
        buffer_.reserve(buffer_capacity);
    }
    ~TraceFile() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }

    void line(const char* text) override {
        buffer_ += text;
        buffer_ += '\n';
        if (buffer_.size() >= buffer_capacity - line_room) {
            write_out();
        }
    }

    bool failed() const override { return failed_; }

    bool finish(std::string& error) override {
        write_out();
        if (descriptor_ >= 0 && close(descriptor_) != 0 && !failed_) {
            failed_ = true;
            reason_ = std::strerror(errno);
        }
        descriptor_ = -1;
        if (failed_) {
            error = "cannot write trace file '" + path_ + "': " + reason_;
        }
        return !failed_;
    }

  private:
    static constexpr size_t buffer_capacity = 1 << 16;
    static constexpr size_t line_room = 1024;
    // A trace is a stream: a reader that takes nothing for this long has given up on it.
    static constexpr int patience_milliseconds = 10000;

    void write_out() {
        int failure = 0;
        if (!failed_ && !buffer_.empty() &&
            !host::write_fully(descriptor_, buffer_.data(), buffer_.size(), patience_milliseconds,
                               &failure)) {
            failed_ = true;
            reason_ = failure != 0 ? std::strerror(failure) : "nothing reads from it";
        }
        buffer_.clear();
    }

    int descriptor_;
    std::string path_;
    std::string buffer_;
    bool failed_ = false;
    std::string reason_;
};

class SnapshotOutput final : public PictureObserver {
  public:
    explicit SnapshotOutput(std::string path) : path_(std::move(path)) {}

    void shown(const Picture& picture) override {
        last_ = picture;
        have_picture_ = true;
    }

    bool finish(std::string& error) override {
        return !have_picture_ || write_snapshot_png(path_, last_, error);
    }

    bool follows_changes() const override { return false; }

  private:
    std::string path_;
    Picture last_{};
    bool have_picture_ = false;
};

}  // namespace

std::unique_ptr<TraceSink> open_trace_file(const std::string& path, std::string& error) {
    struct stat status {};
    const bool stream = stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
    // Not blocking while it opens: a FIFO nobody reads is refused here rather than waited on.
    const int descriptor =
        ::open(path.c_str(),
               O_WRONLY | O_CLOEXEC | O_NOCTTY | (stream ? O_NONBLOCK : O_CREAT | O_TRUNC), 0644);
    if (descriptor < 0) {
        if (errno == ENXIO) {
            error = "cannot write trace file '" + path + "': nothing reads from it";
        } else {
            error = "cannot create trace file '" + path + "': " + std::strerror(errno);
        }
        return nullptr;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<TraceFile>(descriptor, path);
}

std::unique_ptr<PictureObserver> make_snapshot_observer(const std::string& path) {
    return std::make_unique<SnapshotOutput>(path);
}

}  // namespace platform
