/*
 * Encodes pixels as a PNG in memory with libpng's simplified API, splices hand-built tEXt chunks
 * in behind the header chunk, and passes the pieces to replaceFile. The target is therefore
 * touched only after the encoding has succeeded.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>

#include "output_file.h"

namespace {

// The CRC-32 of PNG chunks (ISO 3309), over the chunk's type and data.
std::uint32_t chunkCrc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string* out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *out += (char)((value >> shift) & 0xFF);
}

// The tEXt chunks, to follow the header chunk.
std::string textChunks(const std::vector<PngText>& texts) {
    std::string chunks;
    for (const PngText& text : texts) {
        const std::string body = "tEXt" + text.first + '\0' + text.second;
        // The length leaves out the four type letters, while the CRC covers them. For "Title" and
        // "Pool" the body is 4 + 5 + 1 + 4 = 14 bytes and the length 10.
        appendBigEndian(&chunks, (std::uint32_t)(body.size() - 4));
        chunks += body;
        appendBigEndian(&chunks, chunkCrc(body));
    }
    return chunks;
}

// The signature (8 bytes) and the header chunk (4 + 4 + 13 + 4) come first.
constexpr size_t kAfterHeader = 8 + 25;

}  // namespace

bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels, std::string* error,
              const std::vector<PngText>& texts) {
    // The signs are checked before the cast to size_t. A 2 x 2 RGB image needs exactly 12 bytes,
    // with no padding between rows.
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
    // Without a buffer the call only reports the size needed; the second call fills it. A row
    // stride of 0 means tightly packed rows.
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0;
    if (ok) {
        encoded.resize(size);
        ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0,
                                       nullptr) != 0;
    }
    if (!ok) *error = "cannot encode '" + path + "': " + image.message;
    png_image_free(&image);
    if (!ok) return false;
    const std::string chunks = textChunks(texts);
    // Without texts the middle piece is empty and the file is the plain encoding.
    return replaceFile(path,
                       {{encoded.data(), kAfterHeader},
                        {chunks.data(), chunks.size()},
                        {encoded.data() + kAfterHeader, (size_t)size - kAfterHeader}},
                       error);
}
