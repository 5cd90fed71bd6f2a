#include "png_file.h"

#include <png.h>

#include <cstring>

bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels, std::string* error) {
    if (width < 1 || height < 1 || (channels != 3 && channels != 4) ||
        pixels.size() != (size_t)width * height * channels) {
        *error = "no image to write to '" + path + "'";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    if (!written) *error = "cannot write '" + path + "': " + image.message;
    png_image_free(&image);
    return written;
}
