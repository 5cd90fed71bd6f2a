// Scaling RGBA images to another size.
//
// Separable filtering, one axis after the other, in floating point; each
// channel (alpha included, not premultiplied) is filtered on its own. The
// filters place pixel centres at (i + 1/2) * source / destination - 1/2 in
// source pixels, so corners stay corners and a picture does not shift.
#pragma once

#include "platform/d3dx9/rgba_image.h"

namespace ondivex {

enum class ResampleFilter {
    nearest,  // the source pixel under the destination pixel's centre
    linear,   // bilinear interpolation between the four nearest centres
    area,     // shrinking: mean over the destination pixel's footprint
              // (partly covered pixels by their share); enlarging: bilinear
};

// `source` scaled to width × height (both at least 1).
RgbaImage resampledImage(const RgbaImage& source, uint32_t width, uint32_t height,
                         ResampleFilter filter);

}  // namespace ondivex
