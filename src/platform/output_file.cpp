/*
 * Checks output paths before a run and writes each output so that a regular file is replaced in
 * one step. Paths first pass through a resolver that follows symbolic links, so the temporary is
 * made beside the real file and the rename replaces that file, not the link. An OutputFile goes
 * through open, writes to its stream, then commit; abandon clears up on failure, on reopening and
 * on destruction. A non-empty temporary_ marks the rename route, while devices and FIFOs leave it
 * empty and are written directly.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Where the path leads: symbolic links followed, even one that names a file not made yet.
std::string resolved(std::string path) {
    char real[PATH_MAX];
    // realpath fails when the last name does not exist yet, so a dangling link has to be followed
    // by hand below.
    if (realpath(path.c_str(), real) != nullptr) {
        return real;
    }
    // As many links as the system itself follows.
    for (int links = 0; links < 40; ++links) {
        char target[PATH_MAX];
        const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
        // Failure here means the path is not a link, or names nothing yet: the chain ends.
        if (size < 0) {
            break;
        }
        target[size] = '\0';
        if (target[0] == '/') {
            path = target;
        } else {
            // A relative target counts from the link's own folder: /a/b pointing to c/d becomes
            // /a/c/d. dirname may alter its argument, hence the copy.
            std::string copy = path;
            path = std::string(dirname(copy.data())) + "/" + target;
        }
    }
    if (realpath(path.c_str(), real) != nullptr) {
        return real;
    }
    // A new file: the folder it would be made in, resolved, and its own name.
    std::string copy = path;
    // With no slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    const char* folder = dirname(copy.data());
    if (realpath(folder, real) != nullptr) {
        return std::string(real) + "/" + name;
    }
    return path;
}

// Written by temporary file and rename: a regular file, or one that does not exist yet.
bool renamed_into_place(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The permissions a file created the ordinary way would get, rather than mkstemp's 0600.
mode_t ordinary_file_mode() {
    // umask can only be read by setting it, so it is put straight back. A mask of 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool check_output_path(const std::string& path, std::string& reason) {
    const std::string target = resolved(path);
    if (renamed_into_place(target)) {
        struct stat status {};
        // Noted before the open below can create the file, so that only a file made by this check
        // is removed. Without O_TRUNC, existing contents survive.
        const bool existed = stat(target.c_str(), &status) == 0;
        const int descriptor =
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        if (descriptor < 0) {
            reason = std::strerror(errno);
            return false;
        }
        close(descriptor);
        if (!existed) {
            unlink(target.c_str());
        }
        return true;
    }
    if (access(target.c_str(), W_OK) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool same_output_file(const std::string& first, const std::string& second) {
    struct stat one {
    }, other{};
    // Device and inode also match two hard links to one file, which comparing paths would miss.
    if (stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0) {
        return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
    }
    return resolved(first) == resolved(second);
}

bool OutputFile::open(const std::string& path, std::string& reason) {
    abandon();
    target_ = resolved(path);
    int descriptor = -1;
    if (renamed_into_place(target_)) {
        static constexpr char suffix[] = ".tmp";
        temporary_ = target_ + "-XXXXXX" + suffix;
        // The suffix length, 4 without the terminating NUL, tells mkstemps where the X's end.
        descriptor = mkstemps(temporary_.data(), sizeof suffix - 1);
        if (descriptor < 0) {
            reason = std::strerror(errno);
            temporary_.clear();
            return false;
        }
        fchmod(descriptor, ordinary_file_mode());
    } else {
        // A FIFO with no reader fails here at once rather than waiting for one.
        descriptor = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (descriptor < 0) {
            reason = std::strerror(errno);
            return false;
        }
        // Back to blocking, so that writes wait for a slow reader instead of failing with EAGAIN.
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    stream_ = fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        reason = std::strerror(errno);
        close(descriptor);
        abandon();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& reason) {
    if (stream_ == nullptr) {
        reason = "not open";
        return false;
    }
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    // Saved now because fclose may overwrite errno.
    const int flush_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        reason = std::strerror(flushed ? errno : flush_error);
        abandon();
        return false;
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            reason = std::strerror(errno);
            abandon();
            return false;
        }
        // Once renamed, the temporary name is no longer ours, and abandon must not unlink it.
        temporary_.clear();
    }
    return true;
}

void OutputFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace platform
