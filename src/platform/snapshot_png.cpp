// PNG snapshots of the adapter's picture, written through libpng's simplified API.
#include "platform/snapshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display_stretch.h"

namespace platform {

namespace {

std::string failure(const std::string& path, const char* reason) {
    return "cannot write snapshot file '" + path + "': " + reason;
}

// The permissions a file created the ordinary way would get, rather than mkstemp's 0600.
mode_t ordinary_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool write_snapshot_png(const std::string& path, const Picture& picture, std::string& error) {
    const std::vector<uint8_t> image = stretch_to_display(picture);

    static constexpr char suffix[] = ".png.tmp";
    std::string temporary = path + "-XXXXXX" + suffix;
    const int descriptor = mkstemps(temporary.data(), sizeof suffix - 1);
    if (descriptor < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    fchmod(descriptor, ordinary_file_mode());
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = failure(path, std::strerror(errno));
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = display_width;
    png.height = display_height;
    png.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_stdio(&png, file, 0, image.data(), 0, nullptr) != 0;
    if (!written) {
        error = failure(path, png.message);
    }
    png_image_free(&png);
    if (std::fclose(file) != 0 && written) {
        error = failure(path, std::strerror(errno));
        written = false;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = failure(path, std::strerror(errno));
        written = false;
    }
    if (!written) {
        unlink(temporary.c_str());
    }
    return written;
}

}  // namespace platform
