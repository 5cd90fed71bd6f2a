/*
 * Scales an image in two passes over precomputed weights. axisTaps works out, for one axis, which
 * source indices feed each destination index and how strongly; resampledImage applies the
 * horizontal table to every source row, then the vertical table to those results. Values stay in
 * floating point between the passes, so rounding to bytes happens once.
 */
#include "platform/d3dx9/image_resample.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace ondivex {

namespace {

struct Tap {
    uint32_t source;
    float weight;
};

// For each destination index along one axis, the source indices it reads and
// their weights (summing to 1).
using AxisTaps = std::vector<std::vector<Tap>>;

// Clamps while still in double, because an index of -1 cannot be converted to unsigned. The size
// must be at least 1.
uint32_t clampedIndex(double index, uint32_t size) {
    return (uint32_t)std::clamp(index, 0.0, (double)size - 1.0);
}

AxisTaps axisTaps(uint32_t sourceSize, uint32_t destinationSize, ResampleFilter filter) {
    const double scale = (double)sourceSize / destinationSize;
    // When enlarging, a footprint is narrower than a source pixel, so area would mostly repeat
    // pixels; linear is used instead.
    if (filter == ResampleFilter::area && sourceSize <= destinationSize)
        filter = ResampleFilter::linear;
    AxisTaps taps(destinationSize);
    for (uint32_t i = 0; i < destinationSize; ++i) {
        switch (filter) {
            case ResampleFilter::nearest:
                // Going from 4 to 2 pixels, scale is 2 and the indices read are 1 and 3.
                taps[i] = {{clampedIndex(std::floor((i + 0.5) * scale), sourceSize), 1.0f}};
                break;
            case ResampleFilter::linear: {
                // Going from 2 to 4 pixels, i = 1 gives centre 0.25, so weights 0.75 and 0.25 on
                // pixels 0 and 1. For i = 0 the centre is -0.25 and both taps clamp to pixel 0,
                // which repeats the edge.
                const double centre = (i + 0.5) * scale - 0.5;
                const double first = std::floor(centre);
                const auto t = (float)(centre - first);
                taps[i] = {{clampedIndex(first, sourceSize), 1.0f - t},
                           {clampedIndex(first + 1.0, sourceSize), t}};
                break;
            }
            case ResampleFilter::area: {
                const double begin = i * scale, end = (i + 1) * scale;
                // Going from 3 to 2 pixels, i = 0 covers 0 to 1.5: pixel 0 weighs 1 / 1.5 and
                // pixel 1 weighs 0.5 / 1.5. The test against sourceSize stops a rounded-up end
                // from reading past the last pixel.
                for (auto k = (uint32_t)std::floor(begin); k < sourceSize && k < end; ++k) {
                    const double covered = std::min(end, k + 1.0) - std::max(begin, (double)k);
                    if (covered > 0.0) taps[i].push_back({k, (float)(covered / scale)});
                }
                break;
            }
        }
    }
    return taps;
}

// Clamping comes before the cast, which would otherwise wrap a value outside 0 to 255.
uint8_t toByte(float value) { return (uint8_t)std::clamp(std::lround(value), 0L, 255L); }

}  // namespace

RgbaImage resampledImage(const RgbaImage& source, uint32_t width, uint32_t height,
                         ResampleFilter filter) {
    assert(source.width > 0 && source.height > 0 && width > 0 && height > 0);
    const AxisTaps across = axisTaps(source.width, width, filter);
    const AxisTaps down = axisTaps(source.height, height, filter);

    // Rows first: width × source.height floats per channel.
    std::vector<float> rowsScaled((size_t)width * source.height * 4, 0.0f);
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float* out = &rowsScaled[((size_t)y * width + x) * 4];
            for (const Tap& tap : across[x]) {
                const uint8_t* in = source.pixel(tap.source, y);
                for (int c = 0; c < 4; ++c) out[c] += tap.weight * in[c];
            }
        }

    RgbaImage result;
    result.width = width;
    result.height = height;
    result.pixels.resize((size_t)width * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            // tap.source is a row of rowsScaled, which has the new width but still the source's
            // height.
            for (const Tap& tap : down[y]) {
                const float* in = &rowsScaled[((size_t)tap.source * width + x) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += tap.weight * in[c];
            }
            uint8_t* out = result.pixel(x, y);
            for (int c = 0; c < 4; ++c) out[c] = toByte(sum[c]);
        }
    return result;
}

}  // namespace ondivex
