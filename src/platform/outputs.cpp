#include "platform/outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/snapshot.h"

namespace platform {

namespace {

class TraceFile final : public TraceSink {
  public:
    TraceFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
        std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
    }
    ~TraceFile() override {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    void line(const char* text) override {
        std::fputs(text, file_);
        std::fputc('\n', file_);
    }

    bool finish(std::string&) override {
        std::fclose(file_);
        file_ = nullptr;
        return true;
    }

  private:
    std::FILE* file_;
    std::string path_;
    char buffer_[1 << 16];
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

  private:
    std::string path_;
    Picture last_{};
    bool have_picture_ = false;
};

}  // namespace

std::unique_ptr<TraceSink> open_trace_file(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot create trace file '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<TraceFile>(file, path);
}

std::unique_ptr<PictureObserver> make_snapshot_observer(const std::string& path) {
    return std::make_unique<SnapshotOutput>(path);
}

}  // namespace platform
