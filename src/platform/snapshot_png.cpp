// PNG snapshots of the adapter's picture, written through libpng's simplified API.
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
#include "platform/output_file.h"
#include "platform/snapshot.h"

namespace platform {

namespace {

std::string failure(const std::string& path, const char* reason) {
    return "cannot write snapshot file '" + path + "': " + reason;
}

}  // namespace

bool write_snapshot_png(const std::string& path, const Picture& picture, std::string& error) {
    const std::vector<uint8_t> image = stretch_to_display(picture);
    OutputFile file;
    std::string reason;
    // The reason holds only the cause; failure() puts the path and the wording around it, here and
    // after commit.
    if (!file.open(path, reason)) {
        error = failure(path, reason.c_str());
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = display_width;
    png.height = display_height;
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed, so the image must hold exactly
    // display_width * display_height * 3 bytes, without padding.
    const bool written =
        png_image_write_to_stdio(&png, file.stream(), 0, image.data(), 0, nullptr) != 0;
    if (!written) {
        error = failure(path, png.message);
    }
    png_image_free(&png);
    if (!written) {
        return false;
    }
    // Reached only after libpng has reported the whole image written, so a partly encoded picture
    // is not committed.
    if (!file.commit(reason)) {
        error = failure(path, reason.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
