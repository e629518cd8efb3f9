// Test support: PNG files read back as plain RGB pixels, so tests judge what a picture shows and
// not how the encoder chose to compress it.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct RgbImage {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;  // row after row, three bytes a pixel: red, green, blue
};

// Called by tests that read a snapshot. Decodes the file with libpng into 8-bit RGB, whatever
// colour type and depth the file holds. False, with libpng's reason in error, when the file
// cannot be opened or decoded; image is then left empty.
inline bool read_png_rgb(const std::string& path, RgbImage& image, std::string& error) {
    image = RgbImage{};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = "cannot decode " + path + ": " + png.message;
        return false;
    }
    image.width = png.width;
    image.height = png.height;
    image.rgb = std::move(rgb);
    return true;
}

}  // namespace test_support
