/*
 * Turns a packed pixel buffer into PNG bytes in memory, then hands them to replaceFile, so bad
 * arguments or a failed encoding leave the target untouched.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>

#include "output_file.h"

bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels, std::string* error) {
    // The cast widens the whole product: 40000 x 20000 x 4 is 3200000000, too much for an int.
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
    // Encoded in memory first, so the file is replaced whole (output_file.h).
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> encoded;
    // With a null buffer this pass only sets size to the bytes needed; the second fills them. Row
    // stride 0 means rows without padding.
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0;
    if (ok) {
        encoded.resize(size);
        ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0,
                                       nullptr) != 0;
    }
    if (!ok) *error = "cannot encode '" + path + "': " + image.message;
    png_image_free(&image);
    return ok && replaceFile(path, {{encoded.data(), (size_t)size}}, error);
}
