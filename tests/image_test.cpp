// Image loading: PNG decoding of every colour type and bit depth, damaged
// files, scaling filters, and D3DXLoadSurfaceFromFileW writing into surfaces.
// Expected pixels are computed here from the samples written, not taken from
// the code under test.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "framework/library_names.h"
#include "platform/d3dx9/d3dx9image.h"
#include "platform/d3dx9/image_resample.h"
#include "platform/d3dx9/png_reader.h"
#include "platform/win32/text_encoding.h"
#include "scratch_folder.h"

namespace {

// ============================================================ writing test PNGs

// A PNG to write with libpng: samples are the stored integers (palette
// indices for palette images), `channels` per pixel, rows top first.
struct TestPng {
    uint32_t width = 0, height = 0;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    // Holds width * height * channels() entries: sample() and packedRow() index it without a
    // bounds check, so whoever fills a TestPng must supply the full count.
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;
    // May be shorter than the palette. Entries past its end are opaque, which is also how
    // expectedPixel() treats them.
    std::vector<png_byte> paletteAlpha;             // tRNS for palette images
    std::optional<png_color_16> transparentColour;  // tRNS for grey and RGB images

    // The result sets both the sample index and the packed row length, so it has to agree with the
    // number of channels libpng derives from the colour type. Anything not listed counts as four,
    // which is RGBA in these tests.
    int channels() const {
        switch (colourType) {
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_PALETTE:
                return 1;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                return 2;
            case PNG_COLOR_TYPE_RGB:
                return 3;
            default:
                return 4;
        }
    }
    // Samples are interleaved by pixel. In an RGB image 11 wide, sample(1, 0, 2) reads entry (0 *
    // 11 + 1) * 3 + 2 = 5, the blue of the second pixel. The cast makes the multiplication use
    // size_t rather than 32 bits.
    uint16_t sample(uint32_t x, uint32_t y, int channel) const {
        return samples[((size_t)y * width + x) * channels() + channel];
    }
};

// Packs one row at the PNG's bit depth: sub-byte samples most significant
// first, 16-bit samples big-endian.
std::vector<png_byte> packedRow(const TestPng& png, uint32_t y) {
    const int n = png.channels();
    // The length is rounded up to whole bytes: 11 grey pixels of 4 bits take 44 bits, and (44 + 7)
    // / 8 gives 6 bytes. The zero fill matters because samples are ORed in below, and it also
    // leaves the unused low bits of the last byte clear.
    std::vector<png_byte> row(((size_t)png.width * n * png.bitDepth + 7) / 8, 0);
    // Counts bits from the start of the row and is not reset between pixels, so samples narrower
    // than a byte pack tightly across pixel borders.
    size_t bit = 0;
    for (uint32_t x = 0; x < png.width; ++x)
        for (int c = 0; c < n; ++c, bit += png.bitDepth) {
            const uint16_t v = png.sample(x, y, c);
            if (png.bitDepth == 16) {
                row[bit / 8] = (png_byte)(v >> 8);
                row[bit / 8 + 1] = (png_byte)v;
            } else {
                // The shift puts the sample just below the bits already used. A 2-bit sample
                // starting at bit 2 shifts left by 8 - 2 - 2 = 4 and fills bits 5 and 4; an 8-bit
                // sample shifts by 0. A sample must be less than 2 to the power of bitDepth, or it
                // would spill into its neighbour.
                row[bit / 8] |= (png_byte)(v << (8 - png.bitDepth - bit % 8));
            }
        }
    return row;
}

// Returns false when the file cannot be opened or libpng reports an error. In the second case a
// partly written file may be left at the path, so callers must check the result before using it.
bool writeTestPng(const std::string& path, const TestPng& png) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // With no handlers of our own, libpng prints its error and then jumps to the setjmp point
    // below.
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    std::vector<std::vector<png_byte>> rows;
    // The rows own the packed bytes and rowPointers only borrows them, so rows must not change
    // once the pointers are taken. Both vectors are built before setjmp, so a jump back from
    // libpng does not skip their construction or destruction.
    for (uint32_t y = 0; y < png.height; ++y) rows.push_back(packedRow(png, y));
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows) rowPointers.push_back(row.data());
    // setjmp returns 0 on the first pass. Any libpng error after this line comes back here with a
    // nonzero value, and this branch then frees the writer and closes the file.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(writer, file);
    // The header comes first because the palette and transparency calls below check their
    // arguments against the colour type and bit depth stored in info.
    png_set_IHDR(writer, info, png.width, png.height, png.bitDepth, png.colourType,
                 png.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!png.palette.empty())
        png_set_PLTE(writer, info, png.palette.data(), (int)png.palette.size());
    if (!png.paletteAlpha.empty())
        png_set_tRNS(writer, info, png.paletteAlpha.data(), (int)png.paletteAlpha.size(), nullptr);
    // For a grey image libpng writes just the gray member, for an RGB image just red, green and
    // blue, so the members that do not apply are ignored.
    if (png.transparentColour) {
        png_color_16 colour = *png.transparentColour;
        png_set_tRNS(writer, info, nullptr, 0, &colour);
    }
    png_write_info(writer, info);
    // Takes the whole image at once, since an Adam7 file goes over the rows in several passes.
    // libpng runs those passes itself, so interlaced and plain images share this call.
    png_write_image(writer, rowPointers.data());
    // Writes the closing IEND chunk, the 12 bytes that the "no-end.png" case later cuts off.
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    std::fclose(file);
    return true;
}

// An 8-bit RGBA PNG from 0xAARRGGBB pixels, rows top first.
TestPng rgbaPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    // Relies on the TestPng defaults for 8-bit, non-interlaced RGBA. The pixel 0xFF123456 becomes
    // the samples 0x12, 0x34, 0x56, 0xFF, so alpha moves from the front to the end. argb must hold
    // width * height pixels.
    TestPng png;
    png.width = width;
    png.height = height;
    for (uint32_t p : argb)
        png.samples.insert(png.samples.end(),
                           {(uint16_t)((p >> 16) & 0xFF), (uint16_t)((p >> 8) & 0xFF),
                            (uint16_t)(p & 0xFF), (uint16_t)(p >> 24)});
    return png;
}

// ============================================================ decoding

struct ColourTypeCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there.
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool withTransparency;  // tRNS chunk
};

// Samples vary over the whole range of the depth; the image is 11 × 9 so
// every Adam7 pass holds pixels.
TestPng patternPng(const ColourTypeCase& c) {
    TestPng png;
    png.width = 11;
    png.height = 9;
    png.colourType = c.colourType;
    png.bitDepth = c.bitDepth;
    png.interlaced = c.interlaced;
    // The number of values a sample can take, from 2 at 1 bit to 65536 at 16. For a palette image
    // it is also the number of palette entries.
    const uint32_t levels = 1u << c.bitDepth;
    // The remainder keeps each sample within the depth, as packedRow() needs, and keeps palette
    // indices inside the palette built below. At 8 bits the first channel of pixel (1, 0) is (9001
    // + 77) % 256 = 118.
    for (uint32_t y = 0; y < png.height; ++y)
        for (uint32_t x = 0; x < png.width; ++x)
            for (int ch = 0; ch < png.channels(); ++ch)
                png.samples.push_back(
                    (uint16_t)((x * 9001u + y * 30011u + ch * 12345u + 77u) % levels));
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        // The casts wrap at 256, which is fine here because expectedPixel() reads the same stored
        // bytes. Red for entry 7 is 290 before the cast and 34 after it.
        for (uint32_t i = 0; i < levels; ++i)
            png.palette.push_back(
                {(png_byte)(i * 40 + 10), (png_byte)(i * 90 + 20), (png_byte)(250 - i * 30)});
        if (c.withTransparency) png.paletteAlpha = {0, 128};  // entries 0 and 1; the rest opaque
    } else if (c.withTransparency) {
        png_color_16 colour{};  // the colour of pixel (1, 0) becomes transparent
        // Taken from the stored sample at the PNG's own depth, as the tRNS chunk requires. Other
        // pixels that happen to hold the same value turn transparent too, and expectedPixel()
        // allows for that by comparing values and not positions.
        colour.gray = png.sample(1, 0, 0);
        if (png.channels() >= 3) {
            colour.red = png.sample(1, 0, 0);
            colour.green = png.sample(1, 0, 1);
            colour.blue = png.sample(1, 0, 2);
        }
        png.transparentColour = colour;
    }
    return png;
}

// A stored sample as an 8-bit value: depths below 8 span 0..255 exactly,
// 16 bits scale by 255/65535.
double eightBit(uint16_t sample, int bitDepth) { return sample * 255.0 / ((1u << bitDepth) - 1); }

// What each pixel of `png` must decode to, as doubles (r, g, b, a).
std::array<double, 4> expectedPixel(const TestPng& png, uint32_t x, uint32_t y) {
    const int depth = png.bitDepth;
    switch (png.colourType) {
        case PNG_COLOR_TYPE_PALETTE: {
            const uint16_t index = png.sample(x, y, 0);
            const png_color& c = png.palette[index];
            // An index past the end of the tRNS list is opaque. With the list {0, 128}, index 1
            // has alpha 128 and index 2 has 255.
            const double alpha = index < png.paletteAlpha.size() ? png.paletteAlpha[index] : 255.0;
            return {(double)c.red, (double)c.green, (double)c.blue, alpha};
        }
        case PNG_COLOR_TYPE_GRAY: {
            const uint16_t g = png.sample(x, y, 0);
            // The comparison uses the stored sample, before scaling. A keyed pixel keeps its grey
            // value and loses only its alpha.
            const bool keyed = png.transparentColour && g == png.transparentColour->gray;
            // Scaling stretches the depth's own maximum to 255: a 2-bit sample of 2 becomes 2 *
            // 255 / 3 = 170.
            const double v = eightBit(g, depth);
            return {v, v, v, keyed ? 0.0 : 255.0};
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const double v = eightBit(png.sample(x, y, 0), depth);
            return {v, v, v, eightBit(png.sample(x, y, 1), depth)};
        }
        case PNG_COLOR_TYPE_RGB: {
            const uint16_t r = png.sample(x, y, 0), g = png.sample(x, y, 1),
                           b = png.sample(x, y, 2);
            // All three channels must match at full depth. In a 16-bit image two colours that look
            // alike after reduction to 8 bits still count as different, so a reader that reduced
            // first and compared afterwards could key out the wrong pixels.
            const bool keyed = png.transparentColour && r == png.transparentColour->red &&
                               g == png.transparentColour->green &&
                               b == png.transparentColour->blue;
            return {eightBit(r, depth), eightBit(g, depth), eightBit(b, depth),
                    keyed ? 0.0 : 255.0};
        }
        default:
            return {eightBit(png.sample(x, y, 0), depth), eightBit(png.sample(x, y, 1), depth),
                    eightBit(png.sample(x, y, 2), depth), eightBit(png.sample(x, y, 3), depth)};
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourTypeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ColourTypeCase& c, std::ostream* out) { *out << c.name; }

class PngColourTypeTest : public testing::TestWithParam<ColourTypeCase> {};

TEST_P(PngColourTypeTest, DecodesToEightBitRgba) {
    const ColourTypeCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // The same object is written to disk and later read by expectedPixel(), so the expected
    // colours come from the samples and do not pass through the reader.
    const TestPng png = patternPng(c);
    const std::string path = folder.file("pattern.png");
    ASSERT_TRUE(writeTestPng(path, png));

    RgbaImage image;
    std::string reason;
    ASSERT_EQ(readPngFile(path, &image, &reason), PngReadStatus::ok) << reason;
    ASSERT_EQ(image.width, png.width);
    ASSERT_EQ(image.height, png.height);
    // Fatal on purpose: the loops below index the pixels by the size of the PNG and would run past
    // the end of a shorter buffer.
    ASSERT_EQ(image.pixels.size(), (size_t)png.width * png.height * 4);
    // Exact for depths up to 8; 16-bit reduction may round or truncate, so
    // one step of the 8-bit scale is allowed there.
    const double tolerance = c.bitDepth == 16 ? 1.0 : 0.0;
    for (uint32_t y = 0; y < png.height; ++y)
        for (uint32_t x = 0; x < png.width; ++x) {
            // Up to 8 bits the expected values are whole numbers, because 1, 3, 15 and 255 all
            // divide 255, so a tolerance of zero is a fair demand on the reader.
            const auto expected = expectedPixel(png, x, y);
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(image.pixel(x, y)[ch], expected[ch], tolerance)
                    << "pixel (" << x << ", " << y << ") channel " << ch;
        }
}

// The table holds each of the 15 pairs of colour type and bit depth that PNG allows, with 8-bit
// RGB twice, once plain and once keyed and interlaced. Transparency is asked for only on grey, RGB
// and palette entries, since a tRNS chunk is not allowed in images that have an alpha channel.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, PngColourTypeTest,
    testing::Values(ColourTypeCase{"Grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
                    ColourTypeCase{"Grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
                    ColourTypeCase{"Grey4Interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false},
                    ColourTypeCase{"Grey8Keyed", PNG_COLOR_TYPE_GRAY, 8, false, true},
                    ColourTypeCase{"Grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
                    ColourTypeCase{"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
                    ColourTypeCase{"GreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
                    ColourTypeCase{"Rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
                    ColourTypeCase{"Rgb8KeyedInterlaced", PNG_COLOR_TYPE_RGB, 8, true, true},
                    ColourTypeCase{"Rgb16Keyed", PNG_COLOR_TYPE_RGB, 16, false, true},
                    ColourTypeCase{"Rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
                    ColourTypeCase{"Rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false},
                    ColourTypeCase{"Palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
                    ColourTypeCase{"Palette2Transparent", PNG_COLOR_TYPE_PALETTE, 2, false, true},
                    ColourTypeCase{"Palette4", PNG_COLOR_TYPE_PALETTE, 4, true, false},
                    ColourTypeCase{"Palette8Transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true}),
    [](const testing::TestParamInfo<ColourTypeCase>& info) {
        return std::string(info.param.name);
    });

// A valid 64 × 64 picture's bytes, for cutting up.
std::string validPngBytes(const ScratchFolder& folder) {
    std::vector<uint32_t> pixels(64 * 64);
    // The multiplier scatters the colours, so the picture compresses poorly and the file stays
    // long enough for its cuts to fall inside the image data. Bits of the product that reach the
    // alpha byte do no harm, as it is already set to 0xFF.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
    const std::string path = folder.file("valid.png");
    // An empty string reports the failure; the caller's check on the size catches it.
    if (!writeTestPng(path, rgbaPng(64, 64, pixels))) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PngReaderTest, BadFilesFailWithAReason) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::string valid = validPngBytes(folder);
    // Fatal because the cases below take the first 20 bytes and subtract 12 from the size, which
    // needs a file longer than that.
    ASSERT_GT(valid.size(), 100u);

    TestPng tooWide;  // larger than the reader accepts; tiny on disk
    tooWide.width = maxPngEdge + 1;
    tooWide.height = 1;
    tooWide.colourType = PNG_COLOR_TYPE_GRAY;
    tooWide.bitDepth = 1;
    // One zero sample per pixel: with one grey channel the count equals the width.
    tooWide.samples.assign(tooWide.width, 0);
    ASSERT_TRUE(writeTestPng(folder.file("too-wide.png"), tooWide));

    // The folder, the FIFO and the too-wide image must exist before the loop, which writes files
    // only for cases that carry contents.
    std::filesystem::create_directory(folder.path() / "folder");
    // A plain open for reading on a FIFO blocks until a writer appears, so a reader that did not
    // look at the file type without blocking would hang the test here and not fail it.
    ASSERT_EQ(mkfifo(folder.file("fifo.png").c_str(), 0600), 0);  // nobody writes: must not wait

    // A header that declares 16384 x 16384 pixels, then the start of the
    // data: refused by its declared size, before a byte is allocated for it.
    auto chunk = [](const char* type, const std::string& data) {
        // The checksum covers the four type letters and the data but not the length field, so both
        // are joined here first.
        std::string body = std::string(type, 4) + data;
        uint32_t crc = 0xFFFFFFFFu;  // the CRC-32 that closes every PNG chunk
        // Reading the bytes as unsigned keeps values from 0x80 up from being sign-extended, which
        // would disturb the upper bits of the checksum.
        for (unsigned char byte : body) {
            crc ^= byte;
            // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
            // polynomial is applied only when the bit shifted out is 1.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        auto bigEndian = [](uint32_t v) {
            return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
        };
        // The length field counts the data alone, without the type and checksum: 13 for the header
        // chunk and 2 for the one after it.
        return bigEndian((uint32_t)data.size()) + body + bigEndian((uint32_t)crc);
    };
    // The lengths are given explicitly because the header data contains zero bytes, and a
    // std::string made from a plain literal would stop at the first one.
    const std::string hugeHeader = std::string("\x89PNG\r\n\x1a\n", 8) +
                                   chunk("IHDR", std::string("\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0", 13)) +
                                   chunk("IDAT", std::string("\x78\x9c", 2));

    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: missing, or prepared above
        PngReadStatus status;
        // Only a part of the message is compared, so the reader is free to put more detail around
        // it.
        const char* reasonPart;
    };
    // The cuts stop the reader at different depths: 8 bytes are the signature alone, 20 bytes end
    // four bytes into the header's data, and dropping the last 12 bytes removes just the closing
    // chunk (4 length, 4 type, 4 checksum). An empty string writes a file of no bytes, while
    // nullopt writes nothing.
    const Case cases[] = {
        {"missing.png", std::nullopt, PngReadStatus::cannotOpen, "not found"},
        {"empty.png", "", PngReadStatus::invalidData, "not a PNG"},
        {"text.png", "this is not an image at all", PngReadStatus::invalidData, "not a PNG"},
        {"folder", std::nullopt, PngReadStatus::invalidData, "not a regular file"},
        {"fifo.png", std::nullopt, PngReadStatus::invalidData, "not a regular file"},
        {"signature-only.png", valid.substr(0, 8), PngReadStatus::invalidData, "PNG data ("},
        {"header-cut.png", valid.substr(0, 20), PngReadStatus::invalidData, "PNG data ("},
        {"half.png", valid.substr(0, valid.size() / 2), PngReadStatus::invalidData, "PNG data ("},
        {"no-end.png", valid.substr(0, valid.size() - 12), PngReadStatus::invalidData,
         "PNG data ("},
        {"too-wide.png", std::nullopt, PngReadStatus::invalidData, "larger than"},
        {"huge.png", hugeHeader, PngReadStatus::invalidData, "16384 x 16384 pixels, larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without contents are skipped so that the prepared entries are not overwritten and
        // "missing.png" stays missing.
        if (c.contents) folder.write(c.name, *c.contents);
        RgbaImage image;
        image.width = 5;  // must be cleared on failure
        std::string reason;
        EXPECT_EQ(readPngFile(folder.file(c.name), &image, &reason), c.status);
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// ============================================================ scaling

RgbaImage imageOf(uint32_t width, uint32_t height,
                  const std::function<uint8_t(uint32_t x, uint32_t y, int c)>& f) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel, sized before the loops write through pixel().
    image.pixels.resize((size_t)width * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) image.pixel(x, y)[c] = f(x, y, c);
    return image;
}

TEST(ResampleTest, EnlargingKeepsCornersAndConstants) {
    // The largest value is 40 + 100 + 50 + 21 = 211, so nothing wraps. In the first channel the
    // corners are 40, 140, 90 and 190, all different, so a swapped or mirrored corner shows up.
    const RgbaImage corners = imageOf(2, 2, [](uint32_t x, uint32_t y, int c) {
        return (uint8_t)(40 + 100 * x + 50 * y + 7 * c);
    });
    for (ResampleFilter filter :
         {ResampleFilter::nearest, ResampleFilter::linear, ResampleFilter::area}) {
        const RgbaImage big = resampledImage(corners, 4, 4, filter);
        ASSERT_EQ(big.width, 4u);
        ASSERT_EQ(big.height, 4u);
        // Multiplying by 3 maps source corners 0 and 1 to 0 and 3, the outer pixels of the 4 × 4
        // result. Linear filtering keeps them too: the centre of pixel 0 falls at 0.5 * 2 / 4 -
        // 0.5 = -0.25, which is held at the first source pixel.
        for (uint32_t y : {0u, 1u})
            for (uint32_t x : {0u, 1u})
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(big.pixel(x * 3, y * 3)[c], corners.pixel(x, y)[c])
                        << "filter " << (int)filter << " corner " << x << ", " << y;
    }
    const RgbaImage flat =
        imageOf(3, 5, [](uint32_t, uint32_t, int c) { return (uint8_t)(60 + c); });
    // A constant image must stay constant whatever the weights, provided they sum to one. From 3 ×
    // 5, the size 7 × 2 enlarges one axis while shrinking the other, 1 × 1 shrinks both and 12 ×
    // 13 enlarges both.
    for (ResampleFilter filter :
         {ResampleFilter::nearest, ResampleFilter::linear, ResampleFilter::area})
        for (auto size : {std::pair{7u, 2u}, std::pair{1u, 1u}, std::pair{12u, 13u}}) {
            const RgbaImage scaled = resampledImage(flat, size.first, size.second, filter);
            // The bytes are interleaved by pixel, so i % 4 is the channel and the expected value
            // is 60 to 63.
            for (size_t i = 0; i < scaled.pixels.size(); ++i)
                ASSERT_EQ(scaled.pixels[i], 60 + i % 4) << "filter " << (int)filter;
        }
}

TEST(ResampleTest, BilinearEnlargingReproducesARamp) {
    // v(x) = 30 x sampled at centres x = 0..7; enlarging 8 → 20 samples the
    // ramp at (i + 1/2) · 8/20 − 1/2, held flat beyond the outer centres.
    const RgbaImage ramp = imageOf(8, 1, [](uint32_t x, uint32_t, int c) {
        // The ramp ends at 30 * 7 = 210 and so fits a byte; alpha is held constant to show that
        // the channels are filtered separately.
        return c == 3 ? (uint8_t)255 : (uint8_t)(30 * x);
    });
    const RgbaImage big = resampledImage(ramp, 20, 1, ResampleFilter::linear);
    for (uint32_t i = 0; i < 20; ++i) {
        // Pixel 0 maps to -0.3 and is clamped to 0; pixel 10 maps to 10.5 * 0.4 - 0.5 = 3.7, for a
        // value of 111; pixel 19 maps to 7.3 and is clamped to 7, for 210.
        const double position = std::clamp((i + 0.5) * 8.0 / 20.0 - 0.5, 0.0, 7.0);
        // Rounded once from a float sum: within half a step plus float error.
        EXPECT_NEAR(big.pixel(i, 0)[0], 30.0 * position, 0.5 + 1e-3) << "pixel " << i;
        EXPECT_EQ(big.pixel(i, 0)[3], 255);
    }
}

// The exact mean of the piecewise-constant source over each destination
// pixel's footprint, by counting cells of a grid fine enough that both pixel
// sizes are whole numbers of cells: source.width × width cells across, of
// which a source pixel covers `width` and a destination pixel `source.width`
// (the same down). Independent of the filter's coverage arithmetic.
double footprintMean(const RgbaImage& source, uint32_t width, uint32_t height, uint32_t x,
                     uint32_t y, int c) {
    // Shrinking 21 columns to 8, destination pixel 0 covers cells 0 to 20, and i / 8 assigns 8 of
    // them to source column 0, 8 to column 1 and 5 to column 2. Those counts are the weights,
    // obtained with integers alone.
    double sum = 0;
    for (uint32_t j = y * source.height; j < (y + 1) * source.height; ++j)
        for (uint32_t i = x * source.width; i < (x + 1) * source.width; ++i)
            sum += source.pixel(i / width, j / height)[c];
    // The loops visit source.width * source.height cells for each destination pixel, whatever the
    // destination size, so this divisor turns the sum into a mean.
    return sum / ((double)source.width * source.height);
}

TEST(ResampleTest, AreaShrinkingAveragesTheFootprint) {
    const RgbaImage source = imageOf(21, 10, [](uint32_t x, uint32_t y, int c) {
        return (uint8_t)((x * 37 + y * 91 + c * 53) % 256);
    });
    struct Size {
        uint32_t width, height;
    };
    // From 21 × 10, the size 7 × 5 averages whole blocks of 3 × 2 pixels, 8 × 3 and 20 × 9 make
    // footprints cut through source pixels, and 1 × 1 averages the whole image.
    for (Size size : {Size{7, 5}, Size{8, 3}, Size{1, 1}, Size{20, 9}}) {
        const RgbaImage small =
            resampledImage(source, size.width, size.height, ResampleFilter::area);
        for (uint32_t y = 0; y < size.height; ++y)
            for (uint32_t x = 0; x < size.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    // Half a step of rounding plus float accumulation error.
                    EXPECT_NEAR(small.pixel(x, y)[c],
                                footprintMean(source, size.width, size.height, x, y, c), 0.5 + 1e-3)
                        << size.width << " x " << size.height << " pixel (" << x << ", " << y
                        << ") channel " << c;
                }
    }
}

// ============================================================ loading into surfaces

constexpr uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, opaqueBlack = 0xFF000000u;

// The A8R8G8B8 value of pixel (x, y) of a locked surface (bytes B, G, R, A).
uint32_t lockedPixel(const D3DLOCKED_RECT& locked, uint32_t x, uint32_t y) {
    // Pitch is the distance between rows in bytes and may be larger than width * 4, so rows are
    // stepped by it and not by the width.
    const BYTE* p = static_cast<const BYTE*>(locked.pBits) + (size_t)y * locked.Pitch + x * 4;
    // Putting the value together byte by byte keeps the result independent of the host's byte
    // order.
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

class LoadSurfaceTest : public HeadlessDeviceTest {
protected:
    // The base creates the device. A fatal failure there returns only from the base's SetUp, so
    // the folder check still runs, but GoogleTest then skips the test body. TearDown still runs
    // and copes with a null device.
    void SetUp() override {
        HeadlessDeviceTest::SetUp();
        ASSERT_TRUE(folder.valid());
    }

    std::wstring pngFile(const std::string& name, uint32_t width, uint32_t height,
                         const std::vector<uint32_t>& argb) {
        const std::string path = folder.file(name);
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(writeTestPng(path, rgbaPng(width, height, argb)));
        return wideFromUtf8(path);
    }

    // Loads `path` into a fresh system-memory texture and returns its pixels
    // as ARGB, top row first; the result code goes to *result.
    std::vector<uint32_t> loadInto(UINT width, UINT height, D3DFORMAT format,
                                   const std::wstring& path, D3DCOLOR colourKey, HRESULT* result,
                                   const RECT* target = nullptr, const RECT* source = nullptr) {
        // Both references are released before this helper returns, on the failure path as well,
        // because the fixture compares the count of live objects at the end of the test. If
        // creation fails, *result is left as the caller set it.
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        std::vector<uint32_t> pixels;
        if (FAILED(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_SYSTEMMEM, &texture,
                                         nullptr)) ||
            FAILED(texture->GetSurfaceLevel(0, &surface))) {
            ADD_FAILURE() << "cannot make the destination texture";
            if (texture) texture->Release();
            return pixels;
        }
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);  // mark untouched pixels
        // Four bytes per pixel are assumed, so only 32-bit formats may be passed in. An untouched
        // pixel later reads back as 0x5A5A5A5A, the value the rectangle test looks for.
        for (UINT y = 0; y < height; ++y)
            std::memset((BYTE*)locked.pBits + (size_t)y * locked.Pitch, 0x5A, width * 4);
        // Unlocked before the load, so that the loader does not meet a surface that is still
        // locked.
        texture->UnlockRect(0);

        *result = D3DXLoadSurfaceFromFileW(surface, nullptr, target, path.c_str(), source,
                                           D3DX_DEFAULT, colourKey, nullptr);
        // Locked afresh after the load, which fills in the pointer and pitch again; those from the
        // first lock are no longer valid once it is unlocked.
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) pixels.push_back(lockedPixel(locked, x, y));
        texture->UnlockRect(0);
        // GetSurfaceLevel added a reference of its own, so the surface needs a Release besides the
        // texture's.
        surface->Release();
        texture->Release();
        return pixels;
    }

    // GoogleTest builds a new fixture object for each test, so each has its own ScratchFolder
    // object.
    ScratchFolder folder;
};

TEST_F(LoadSurfaceTest, FirstRowOfTheImageIsTheTopRowOfTheSurface) {
    std::vector<uint32_t> argb(4 * 3, blue);
    // The first four of the twelve entries are the top row. An image loaded upside down would have
    // its red row last.
    for (int x = 0; x < 4; ++x) argb[x] = red;
    const std::wstring path = pngFile("red-top.png", 4, 3, argb);
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        // Starts as a failure code so that a load that did not happen cannot pass as a success.
        HRESULT hr = E_FAIL;
        const std::vector<uint32_t> pixels = loadInto(4, 3, format, path, 0, &hr);
        ASSERT_EQ(hr, S_OK);
        // The source pixels are all opaque, so this comparison also requires the unused byte of
        // X8R8G8B8 to be 0xFF.
        EXPECT_EQ(pixels, argb) << "format " << format;
    }
}

TEST_F(LoadSurfaceTest, EnlargingTwoByTwoKeepsTheCorners) {
    const std::vector<uint32_t> argb = {red, 0xFF00FF00u, blue, 0xFFFFFFFFu};
    HRESULT hr = E_FAIL;
    const std::vector<uint32_t> pixels =
        loadInto(4, 4, D3DFMT_A8R8G8B8, pngFile("corners.png", 2, 2, argb), 0, &hr);
    ASSERT_EQ(hr, S_OK);
    // In a surface 4 wide the corners are entries 0, 3, 12 and 15.
    EXPECT_EQ(pixels[0], argb[0]);
    EXPECT_EQ(pixels[3], argb[1]);
    EXPECT_EQ(pixels[12], argb[2]);
    EXPECT_EQ(pixels[15], argb[3]);
    // Between the corners the colours mix: pixel (1, 0) lies a quarter of the
    // way from red to green.
    EXPECT_EQ(pixels[1], 0xFFBF4000u);
}

TEST_F(LoadSurfaceTest, ColourKeyMakesMatchingPixelsTransparentBlack) {
    // Two entries are near misses of opaque black: one differs only in alpha and the other by a
    // single step of red. The key therefore has to match all 32 bits exactly.
    const std::vector<uint32_t> argb = {opaqueBlack, red, 0x80000000u, 0xFF010000u};
    const std::wstring path = pngFile("keyed.png", 4, 1, argb);
    struct Case {
        D3DCOLOR key;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {0, argb},  // no key
        {0xFF000000u, {0, red, 0x80000000u, 0xFF010000u}},
        {red, {opaqueBlack, 0, 0x80000000u, 0xFF010000u}},
        {0x80000000u, {opaqueBlack, red, 0, 0xFF010000u}},  // the alpha is part of the key
    };
    for (const Case& c : cases) {
        HRESULT hr = E_FAIL;
        // The image and surface are both 4 × 1, so no scaling mixes the colours and each expected
        // value belongs to one source pixel.
        EXPECT_EQ(loadInto(4, 1, D3DFMT_A8R8G8B8, path, c.key, &hr), c.expected)
            << "key " << std::hex << c.key;
        EXPECT_EQ(hr, S_OK);
    }
}

TEST_F(LoadSurfaceTest, RectanglesChooseWhatIsReadAndWritten) {
    // 3 × 2 image; its right column, scaled to 2 × 2, goes to the surface's
    // lower-right corner; the rest of the surface is left alone.
    const std::vector<uint32_t> argb = {red, red, blue, red, red, 0xFF00FF00u};
    // The right and bottom edges are exclusive: source is column 2 over rows 0 and 1, and target
    // is columns 2 and 3 over rows 1 and 2. The width doubles while the height stays the same.
    const RECT source = {2, 0, 3, 2}, target = {2, 1, 4, 3};
    HRESULT hr = E_FAIL;
    const std::vector<uint32_t> pixels =
        loadInto(4, 3, D3DFMT_A8R8G8B8, pngFile("parts.png", 3, 2, argb), 0, &hr, &target, &source);
    ASSERT_EQ(hr, S_OK);
    const uint32_t untouched = 0x5A5A5A5Au;
    // Laid out as the surface's three rows of four. The filled pixels are pure blue and green, so
    // the red column next to the source rectangle must not bleed into the scaled result.
    const std::vector<uint32_t> expected = {untouched, untouched, untouched,   untouched,
                                            untouched, untouched, blue,        blue,
                                            untouched, untouched, 0xFF00FF00u, 0xFF00FF00u};
    EXPECT_EQ(pixels, expected);
}

TEST_F(LoadSurfaceTest, BadInputFailsWithOneLineNamingTheFile) {
    const std::wstring good = pngFile("good.png", 2, 2, {red, red, red, red});
    std::string goodBytes;
    {
        std::ifstream in(utf8FromWide(good), std::ios::binary);
        goodBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Twenty bytes reach past the 12-byte closing chunk into the chunk before it, so the file has
    // a good start and a damaged end.
    folder.write("cut.png", goodBytes.substr(0, goodBytes.size() - 20));
    folder.write("words.png", "plain text, not a picture");
    // The first has equal left and right edges and so no width. The second ends at column 5 of a
    // surface 4 wide, and the third at column 3 of an image 2 wide.
    const RECT empty = {1, 1, 1, 2}, outside = {0, 0, 5, 2}, beyondImage = {0, 0, 3, 1};

    struct Case {
        const char* file;
        D3DFORMAT format;
        const RECT* target;
        const RECT* source;
        HRESULT expected;
    };
    // The rows using good.png have a readable file and differ from a good call in one argument, so
    // the expected code can only be about that rectangle or format.
    const Case cases[] = {
        {"absent.png", D3DFMT_A8R8G8B8, nullptr, nullptr, D3DERR_NOTFOUND},
        {"words.png", D3DFMT_A8R8G8B8, nullptr, nullptr, D3DXERR_INVALIDDATA},
        {"cut.png", D3DFMT_A8R8G8B8, nullptr, nullptr, D3DXERR_INVALIDDATA},
        {"good.png", D3DFMT_A8R8G8B8, &empty, nullptr, D3DERR_INVALIDCALL},
        {"good.png", D3DFMT_A8R8G8B8, &outside, nullptr, D3DERR_INVALIDCALL},
        {"good.png", D3DFMT_A8R8G8B8, nullptr, &beyondImage, D3DERR_INVALIDCALL},
        {"good.png", D3DFMT_R32F, nullptr, nullptr, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.file(c.file);
        // Starts as success, so a load that left it unset would fail the comparison with the
        // expected error.
        HRESULT hr = S_OK;
        // The capture encloses only the load. GoogleTest allows one stderr capture at a time, so
        // each one must be collected before the next pass of the loop starts another.
        testing::internal::CaptureStderr();
        loadInto(4, 2, c.format, wideFromUtf8(path), 0, &hr, c.target, c.source);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, c.expected) << resultName(hr);
        EXPECT_NE(written.find(path), std::string::npos) << written;
        // Exactly one newline means one finished line per failure; a second message from a lower
        // layer would break this.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    }

    // Called directly because loadInto() passes a real surface. The file is readable, which leaves
    // the null destination as the reason for the error.
    HRESULT hr = D3DXLoadSurfaceFromFileW(nullptr, nullptr, nullptr, good.c_str(), nullptr,
                                          D3DX_DEFAULT, 0, nullptr);
    EXPECT_EQ(hr, D3DERR_INVALIDCALL);
}

TEST_F(LoadSurfaceTest, DefaultPoolSurfacesAreFilledThroughStaging) {
    const std::vector<uint32_t> argb = {red, blue, 0xFF00FF00u, 0xFF123456u};
    const std::wstring path = pngFile("four.png", 2, 2, argb);
    IDirect3DTexture9 *target = nullptr, *readBack = nullptr;
    IDirect3DSurface9 *targetSurface = nullptr, *readBackSurface = nullptr;
    // A render target in the default pool is read back with GetRenderTargetData, which needs a
    // system-memory surface of the same size and format; the second texture supplies it.
    ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target, nullptr),
              S_OK);
    ASSERT_EQ(
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readBack, nullptr),
        S_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), S_OK);
    ASSERT_EQ(readBack->GetSurfaceLevel(0, &readBackSurface), S_OK);

    EXPECT_EQ(D3DXLoadSurfaceFromFileW(targetSurface, nullptr, nullptr, path.c_str(), nullptr,
                                       D3DX_DEFAULT, 0, nullptr),
              S_OK);
    ASSERT_EQ(device->GetRenderTargetData(targetSurface, readBackSurface), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(readBack->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    // Walks the 2 × 2 surface in row order: i = 2 is pixel (0, 1). The four colours differ, so a
    // flipped or transposed copy would be noticed.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lockedPixel(locked, i % 2, i / 2), argb[i]) << i;
    readBack->UnlockRect(0);

    // Each surface holds a reference apart from its texture's, so four releases are needed to
    // bring the fixture's live object count back to where it started.
    readBackSurface->Release();
    targetSurface->Release();
    readBack->Release();
    target->Release();
}

}  // namespace
