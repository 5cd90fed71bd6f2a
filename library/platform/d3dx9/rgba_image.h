// An 8-bit RGBA picture in memory: the form images take between decoding and
// being written into a surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondivex {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    // Four bytes per pixel in the order red, green, blue, alpha; rows top first,
    // tightly packed.
    std::vector<uint8_t> pixels;

    uint8_t* pixel(uint32_t x, uint32_t y) { return &pixels[((size_t)y * width + x) * 4]; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const {
        return &pixels[((size_t)y * width + x) * 4];
    }
};

// The part of `image` with top-left corner (x, y) and the given size, which
// must lie inside the image.
RgbaImage croppedImage(const RgbaImage& image, uint32_t x, uint32_t y, uint32_t width,
                       uint32_t height);

}  // namespace ondivex
