// Files that outputs write (a snapshot, a recording): a regular file, or a path that does not
// exist yet, is written beside its name and renamed over it, so it appears whole or not at all;
// a symbolic link is followed to what it names; anything else (a device, a FIFO, /dev/stdout) is
// written into as it is. Nothing here ever blocks on a FIFO that has no reader.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Called at start-up for every output path: can the output be written there? Checked without
// waiting on anything and without leaving a trace. False, with the reason, when it cannot.
bool check_output_path(const std::string& path, std::string& reason);

// Called at start-up for each pair of outputs: do the two paths name one file (after following
// symbolic links, by device and inode, or by where a new file would be made)?
bool same_output_file(const std::string& first, const std::string& second);

// One writing of an output file, from open() to commit() (or to its end, which abandons it).
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // Opens the file to be written, or its temporary. False, with the reason.
    bool open(const std::string& path, std::string& reason);
    std::FILE* stream() const { return stream_; }
    // Flushes and closes it, and for a regular file renames it into place. False, with the
    // reason, when any of that failed; then nothing of it is left at the path.
    bool commit(std::string& reason);
    // Gives it up: a temporary is removed, the path left as it was.
    void abandon();

  private:
    std::FILE* stream_ = nullptr;
    std::string target_;
    std::string temporary_;
};

}  // namespace platform
