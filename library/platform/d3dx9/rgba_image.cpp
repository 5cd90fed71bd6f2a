/*
 * Cuts a rectangle out of an RGBA image into a new, tightly packed one.
 */
#include "platform/d3dx9/rgba_image.h"

#include <cassert>
#include <cstring>

namespace ondivex {

RgbaImage croppedImage(const RgbaImage& image, uint32_t x, uint32_t y, uint32_t width,
                       uint32_t height) {
    assert(x + width <= image.width && y + height <= image.height && "crop outside the image");
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize((size_t)width * height * 4);
    // Copies row by row because source rows are image.width * 4 bytes apart and output rows only
    // width * 4.
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(out.pixel(0, row), image.pixel(x, y + row), (size_t)width * 4);
    return out;
}

}  // namespace ondivex
