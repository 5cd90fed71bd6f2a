// Decoding PNG files into 8-bit RGBA.
//
// Every colour type and bit depth is accepted: palettes and grey levels are
// expanded, transparency chunks become alpha, images without alpha get an
// opaque one, 16-bit samples are scaled to 8 bits and interlaced images are
// de-interlaced. Sample values are taken as stored (no gamma conversion).
// Damaged or truncated data is reported, never fatal.
#pragma once

#include <string>

#include "platform/d3dx9/rgba_image.h"

namespace ondivex {

enum class PngReadStatus {
    ok,
    cannotOpen,   // missing or unreadable file
    invalidData,  // not a PNG, damaged, truncated or too large
};

// Edge length and pixel count above which images are refused, so that a
// corrupt or hostile header cannot make the reader allocate without bound:
// the size an image declares is checked before any pixel memory exists.
// 2^26 pixels are 256 MiB decoded.
constexpr uint32_t maxPngEdge = 16384;
constexpr uint64_t maxPngPixels = uint64_t(1) << 26;

// Reads the PNG at `path` (UTF-8) into *image. On failure *image is empty and
// *reason (when given) holds a short phrase saying what was wrong. `maxEdge`
// lowers the edge limit further (a caller passes what its device can take).
PngReadStatus readPngFile(const std::string& path, RgbaImage* image, std::string* reason,
                          uint32_t maxEdge = maxPngEdge);

}  // namespace ondivex
