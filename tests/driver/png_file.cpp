// PNG files, written and read with libpng's png_image.
#include "png_file.h"

#include <png.h>

namespace driver {

// Both functions keep the picture in memory as packed 8-bit RGB rows and let libpng's png_image do
// the conversion. Zeroing the structure and setting its version must come before the first libpng
// call, and a failure's text is taken from image.message.
bool WritePng(const Picture& picture, const std::string& path, std::string* why) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // The pixel vector goes to libpng as raw bytes, so padding in Colour would shift the colours.
    static_assert(sizeof(Colour) == 3, "a picture's pixels are packed RGB");
    if (png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) == 0) {
        *why = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}

std::optional<Picture> ReadPng(const std::string& path, std::string* why) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        *why = "cannot read " + path + ": " + image.message;
        return std::nullopt;
    }
    // Set after the header is read, this asks libpng to convert whatever the file holds.
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // Widening first keeps the product out of 32 bits: 70000 by 70000 is 4900000000 pixels.
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * image.height);
    const png_color black = {0, 0, 0};
    if (png_image_finish_read(&image, &black, picture.pixels.data(), 0, nullptr) == 0) {
        *why = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

} // namespace driver
