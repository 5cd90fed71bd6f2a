/*
 * Reads a PNG file through libpng into a tightly packed RGBA image. readPngFile opens and vets the
 * file, checks the signature and creates the libpng structures; decodePng then checks the declared
 * size, sets up the conversions and reads the pixels. libpng errors travel by longjmp from
 * onPngError to decodePng, which returns false, and readPngFile turns that into a status and a
 * phrase. Failures leave through fail(), which empties the image.
 */
#include "platform/d3dx9/png_reader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace ondivex {

namespace {

// readPngFile consumes this many bytes itself, and decodePng must tell libpng the same number.
constexpr size_t signatureBytes = 8;

// libpng reports errors through this callback and then must not return: it
// keeps the message and jumps back to the setjmp in decodePng.
struct PngErrorMessage {
    char text[200];
};

// The text is copied, cut to fit if necessary, because the jump abandons the frames below
// decodePng. The buffer lives in readPngFile's frame and so outlasts the jump.
void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngErrorMessage*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}  // ancillary-chunk complaints are harmless

// Asks libpng to deliver every image as 8-bit RGBA rows.
void requestRgba8(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // Scales the full 16-bit range to 8 bits instead of just dropping the low byte.
    if (bitDepth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Opaque alpha is added only if neither an alpha channel nor a tRNS chunk supplies one; either
    // way a pixel ends up with four bytes.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow all the requests above: it makes the row size that decodePng checks describe
    // the converted rows.
    png_read_update_info(png, info);
}

// Runs libpng from the header to the end of the image. This frame owns no
// objects with destructors, so a longjmp back to it skips no cleanup; the
// containers it fills belong to the caller. False after a libpng error, or
// with *problem set when the image cannot be taken.
bool decodePng(png_structp png, png_infop info, FILE* file, uint32_t maxEdge, RgbaImage* image,
               std::vector<png_bytep>* rows, std::string* problem) {
    // Any libpng error below resumes here with a nonzero value. *problem is still empty then,
    // which is how the caller tells such an error from a refused image.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, (int)signatureBytes);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // A caller can lower the limit but not raise it: 4096 gives 4096, while 50000 gives 16384.
    const uint32_t edge = std::min(maxEdge, maxPngEdge);
    if (width > edge || height > edge) {
        *problem = "image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, larger than " + std::to_string(edge) + " pixels on a side";
        return false;
    }
    // An image can pass the edge test and fail here: 16384 x 16384 is 2^28 pixels. 8192 x 8192 is
    // exactly 2^26 and is accepted.
    if ((uint64_t)width * height > maxPngPixels) {
        *problem = "image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, larger than " + std::to_string(maxPngPixels) + " pixels in all";
        return false;
    }
    requestRgba8(png, info);
    // The row pointers set below lie width * 4 bytes apart, so longer rows would overwrite their
    // neighbours and run past the end of the buffer.
    if (png_get_rowbytes(png, info) != (size_t)png_get_image_width(png, info) * 4) {
        *problem = "unexpected row layout after conversion to RGBA";
        return false;
    }
    image->width = png_get_image_width(png, info);
    image->height = png_get_image_height(png, info);
    image->pixels.resize((size_t)image->width * image->height * 4);
    rows->resize(image->height);
    // libpng writes straight into image->pixels through these pointers, so the vector must not be
    // resized until the image is read.
    for (uint32_t y = 0; y < image->height; ++y) (*rows)[y] = image->pixel(0, y);
    png_read_image(png, rows->data());
    // Reads the chunks after the pixels too, so a file cut off there is reported as damaged.
    png_read_end(png, nullptr);
    return true;
}

struct PngReadHandles {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadHandles() {
        // libpng goes first because it still refers to the file. info may be null if only its
        // creation failed.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

// Clears whatever a partial decode left behind, so the caller gets no half-filled picture.
PngReadStatus fail(PngReadStatus status, const std::string& why, RgbaImage* image,
                   std::string* reason) {
    *image = RgbaImage();
    if (reason) *reason = why;
    return status;
}

}  // namespace

PngReadStatus readPngFile(const std::string& path, RgbaImage* image, std::string* reason,
                          uint32_t maxEdge) {
    PngReadHandles handles;
    // Opened without waiting, so that a FIFO is refused instead of blocking
    // until someone writes to it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the strings may change errno.
        const int error = errno;
        return fail(PngReadStatus::cannotOpen,
                    error == ENOENT ? "file not found"
                                    : std::string("cannot open: ") + std::strerror(error),
                    image, reason);
    }
    struct stat status;
    // Asks about the open descriptor, not the path, so the answer concerns the very file that will
    // be read. Until fdopen succeeds, no handle owns fd and each exit must close it.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return fail(PngReadStatus::invalidData, "not a regular file", image, reason);
    }
    // O_NONBLOCK was wanted only for the opening; reads go back to normal blocking.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handles.file = fdopen(fd, "rb");
    if (!handles.file) {
        const int error = errno;
        close(fd);
        return fail(PngReadStatus::cannotOpen, std::string("cannot open: ") + std::strerror(error),
                    image, reason);
    }

    png_byte signature[signatureBytes];
    // A file shorter than the signature is also reported as not a PNG.
    if (std::fread(signature, 1, signatureBytes, handles.file) != signatureBytes ||
        png_sig_cmp(signature, 0, signatureBytes) != 0)
        return fail(PngReadStatus::invalidData, "not a PNG file", image, reason);

    PngErrorMessage error = {};
    handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (handles.png) handles.info = png_create_info_struct(handles.png);
    if (!handles.png || !handles.info)
        return fail(PngReadStatus::invalidData, "out of memory for the PNG decoder", image, reason);

    std::vector<png_bytep> rows;
    std::string problem;
    bool decoded;
    // The containers are resized in decodePng itself and not inside a libpng callback, so
    // bad_alloc does not pass through libpng's C frames.
    try {
        decoded = decodePng(handles.png, handles.info, handles.file, maxEdge, image, &rows, &problem);
    } catch (const std::bad_alloc&) {
        return fail(PngReadStatus::invalidData, "image too large for memory", image, reason);
    }
    if (!decoded) {
        if (!problem.empty()) return fail(PngReadStatus::invalidData, problem, image, reason);
        return fail(PngReadStatus::invalidData,
                    std::string("damaged, truncated or unsupported PNG data (") + error.text + ")",
                    image, reason);
    }
    return PngReadStatus::ok;
}

}  // namespace ondivex
