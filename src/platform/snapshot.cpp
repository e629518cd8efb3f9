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

namespace platform {

namespace {

std::string failure(const std::string& path, const char* reason) {
    return "cannot write snapshot file '" + path + "': " + reason;
}

// The picture as three bytes a pixel, stretched to the display's height.
std::vector<uint8_t> display_image(const Picture& picture) {
    // Starts all black, so a missing or empty picture gives a black image and a picture narrower
    // than the display leaves its right side black.
    std::vector<uint8_t> image(snapshot_width * snapshot_height * 3, 0);
    if (picture.pixels == nullptr || picture.height <= 0 || picture.width <= 0) {
        return image;
    }
    // A wider picture is cropped on the right, not squeezed; the row offset below still steps by
    // the full picture.width.
    const int width = std::min(picture.width, snapshot_width);
    for (int y = 0; y < snapshot_height; ++y) {
        // Integer division repeats source rows to fill the height and stays inside the picture:
        // with 350 rows, the last target row gives 479 * 350 / 480 = 349.
        const int source_row = y * picture.height / snapshot_height;
        const uint8_t* source = picture.pixels + static_cast<size_t>(source_row) * picture.width;
        uint8_t* target = image.data() + static_cast<size_t>(y) * snapshot_width * 3;
        for (int x = 0; x < width; ++x) {
            // Only palette indices reach here; the mask keeps a stray byte inside the palette.
            const Rgb& colour = picture.colours[source[x] & (palette_size - 1)];
            target[x * 3] = colour.red;
            target[x * 3 + 1] = colour.green;
            target[x * 3 + 2] = colour.blue;
        }
    }
    return image;
}

// The permissions a file created the ordinary way would get, rather than mkstemp's 0600.
mode_t ordinary_file_mode() {
    // The mask can only be read by setting it, and it belongs to the whole process, so it is put
    // back at once. A mask of 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool write_snapshot_png(const std::string& path, const Picture& picture, std::string& error) {
    const std::vector<uint8_t> image = display_image(picture);

    static constexpr char suffix[] = ".png.tmp";
    std::string temporary = path + "-XXXXXX" + suffix;
    // The suffix length leaves out the terminating zero: 8 characters for .png.tmp. The temporary
    // file lies in the directory of the final name, because rename cannot move a file between file
    // systems.
    const int descriptor = mkstemps(temporary.data(), sizeof suffix - 1);
    if (descriptor < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    fchmod(descriptor, ordinary_file_mode());
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = failure(path, std::strerror(errno));
        // Without a stream nothing else owns the descriptor, so it is closed here; after a
        // successful fdopen, fclose closes it.
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = snapshot_width;
    png.height = snapshot_height;
    png.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_stdio(&png, file, 0, image.data(), 0, nullptr) != 0;
    if (!written) {
        error = failure(path, png.message);
    }
    png_image_free(&png);
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // fclose. The stream is closed either way, but an earlier libpng reason is kept.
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
