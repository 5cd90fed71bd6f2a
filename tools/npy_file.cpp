/*
 * Converts between .npy files and height fields in memory. Reading goes through a one-use Reader,
 * which opens the file, takes the header text, has it parsed, checks element type, shape and size
 * against each other, and only then allocates and converts the values in chunks. Writing builds
 * the header as a string and hands it with the raw floats to replaceFile(). Both directions work
 * out byte order from the host's own, so elements are swapped only where the file differs.
 */
#include "npy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "npy_header.h"
#include "output_file.h"

namespace {

const char kMagic[] = "\x93NUMPY";
// Bounds the allocation made from a length field that the file itself supplies.
constexpr size_t kMaxHeaderLength = 1u << 20;
// One chunk is 65536 elements: 256 KiB of float32 or 512 KiB of float64.
constexpr size_t kChunkElements = 1u << 16;

bool hostIsLittleEndian() {
    const uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

struct ElementType {
    size_t size;      // 4 or 8
    bool swapBytes;   // stored in the other byte order than the host's
};

// Accepts exactly three characters: byte order, 'f' and the size. On a little-endian host '>f4'
// gives size 4 with swapping, while '<f4' and '=f4' give size 4 without.
bool elementTypeOf(const std::string& descr, ElementType* type, std::string* error) {
    bool known = descr.size() == 3 && (descr[0] == '<' || descr[0] == '>' || descr[0] == '=') &&
                 descr[1] == 'f' && (descr[2] == '4' || descr[2] == '8');
    if (!known) {
        *error = "its elements are " + quotedForMessage(descr) +
                 ", not float32 or float64 ('<f4', '>f4', '<f8' or '>f8')";
        return false;
    }
    type->size = descr[2] == '4' ? 4 : 8;
    bool little = descr[0] == '=' ? hostIsLittleEndian() : descr[0] == '<';
    type->swapBytes = little != hostIsLittleEndian();
    return true;
}

// Puts the bytes into host order first, then copies them into a value with memcpy, so `bytes`
// needs no alignment. A float64 is rounded to float precision.
float elementAt(const unsigned char* bytes, const ElementType& type) {
    unsigned char ordered[8];
    for (size_t i = 0; i < type.size; ++i)
        ordered[i] = bytes[type.swapBytes ? type.size - 1 - i : i];
    if (type.size == 4) {
        float value;
        std::memcpy(&value, ordered, 4);
        return value;
    }
    double value;
    std::memcpy(&value, ordered, 8);
    return (float)value;
}

std::string shapeText(uint64_t rows, uint64_t columns) {
    return "(" + std::to_string(rows) + ", " + std::to_string(columns) + ")";
}

// Serves a single read: it owns the open file until destroyed, and writes its messages to the
// caller's string, which must outlive it.
class Reader {
public:
    Reader(const std::string& path, std::string* error) : path_(path), error_(error) {}
    ~Reader() {
        if (file_) std::fclose(file_);
    }

    // A wantWidth of 0 accepts any shape the later checks allow. `field` is changed only after
    // every value has been read, so a failed read leaves the caller's heights as they were.
    bool read(int wantWidth, int wantHeight, HeightField* field) {
        if (path_.empty()) return fail("an empty file name");
        // Opened without waiting, so that a FIFO or a device is refused
        // instead of blocking until someone writes to it.
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return fail(std::strerror(errno));
        struct stat status;
        const bool statted = fstat(fd, &status) == 0;
        if (!statted || !S_ISREG(status.st_mode)) {
            // Saved first, because close() may overwrite errno.
            const int failure = errno;
            close(fd);
            if (!statted) return fail(std::strerror(failure));
            return fail(S_ISDIR(status.st_mode) ? "is a directory" : "is not a regular file");
        }
        // Non-blocking mode was needed only for the open; the reads below are ordinary blocking
        // ones.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // From here the stream owns the descriptor, and the destructor closes both on every
        // return.
        file_ = fdopen(fd, "rb");
        if (!file_) {
            close(fd);
            return fail(std::strerror(errno));
        }

        std::string text;
        uint64_t dataOffset = 0;
        if (!readHeaderText(&text, &dataOffset)) return false;
        NpyHeader header;
        std::string why;
        if (!parseNpyHeader(text, &header, &why)) return fail(why);
        ElementType type;
        if (!elementTypeOf(header.descr, &type, &why)) return fail(why);
        if (header.shape.size() != 2)
            return fail("its shape has " + std::to_string(header.shape.size()) +
                        (header.shape.size() == 1 ? " dimension" : " dimensions") +
                        ", not two (H, W)");
        const uint64_t rows = header.shape[0], columns = header.shape[1];
        if (wantWidth > 0 && (rows != (uint64_t)wantHeight || columns != (uint64_t)wantWidth))
            return fail("shape " + shapeText(rows, columns) + " does not match the grid " +
                        shapeText((uint64_t)wantHeight, (uint64_t)wantWidth));
        // Every product is checked: two dimensions below 2^40 and the element
        // size can exceed 2^64, and a wrapped size could match the file's.
        uint64_t count = 0, need = 0;
        if (__builtin_mul_overflow(rows, columns, &count) ||
            __builtin_mul_overflow(count, (uint64_t)type.size, &need))
            return fail("its shape " + shapeText(rows, columns) + " is too large");
        const uint64_t size = (uint64_t)status.st_size;
        // A file shorter than its offset counts as holding 0 bytes, since the unsigned subtraction
        // would wrap.
        const uint64_t have = size > dataOffset ? size - dataOffset : 0;
        // The match is exact, so trailing bytes are refused as well as missing ones: shape (3, 4)
        // of '<f4' needs 48 bytes, no more and no fewer.
        if (have != need)
            return fail("holds " + std::to_string(have) + " bytes of data where its shape " +
                        shapeText(rows, columns) + " needs " + std::to_string(need));
        // Checked before the values are allocated: a sparse file can match a
        // shape far beyond any grid.
        if (rows < 1 || columns < 1 || rows > (uint64_t)kMaxHeightFieldSide ||
            columns > (uint64_t)kMaxHeightFieldSide)
            return fail("its shape " + shapeText(rows, columns) + " is no grid of 1 to " +
                        std::to_string(kMaxHeightFieldSide) + " cells a side");

        // Both sides are at most 2^15 here, so count is at most 2^30 and fits size_t.
        std::vector<float> values;
        try {
            values.resize((size_t)count);
        } catch (const std::bad_alloc&) {
            return fail("its " + std::to_string(count) + " heights do not fit in memory");
        }
        if (!readValues(type, rows, columns, header.fortranOrder, values.data())) return false;
        field->width = (int)columns;
        field->height = (int)rows;
        field->values = std::move(values);
        return true;
    }

private:
    // The result is false in every case, so a check can report and leave in one statement.
    bool fail(const std::string& why) {
        *error_ = path_ + ": " + why;
        return false;
    }

    // Leaves the stream at the first element, where readValues() goes on; *dataOffset is that same
    // position, for the size check.
    bool readHeaderText(std::string* text, uint64_t* dataOffset) {
        unsigned char prefix[8];
        // Only the six magic bytes are compared; the next one is the major version, and the minor
        // version after it is not examined.
        if (std::fread(prefix, 1, 8, file_) != 8 || std::memcmp(prefix, kMagic, 6) != 0)
            return fail("not a .npy file");
        const unsigned major = prefix[6];
        if (major < 1 || major > 3)
            return fail("unknown .npy version " + std::to_string(major) + " (1 to 3 are read)");
        // Version 1 stores the header's length in two bytes, versions 2 and 3 in four.
        const size_t lengthBytes = major == 1 ? 2 : 4;
        unsigned char length[4];
        if (std::fread(length, 1, lengthBytes, file_) != lengthBytes)
            return fail("truncated header");
        size_t headerLength = 0;
        // The length is little-endian whatever the host, so the loop starts from the last byte:
        // 0x76, 0x00 gives 118.
        for (size_t i = lengthBytes; i-- > 0;) headerLength = headerLength << 8 | length[i];
        if (headerLength > kMaxHeaderLength) return fail("implausible header length");
        text->assign(headerLength, '\0');
        if (headerLength && std::fread(&(*text)[0], 1, headerLength, file_) != headerLength)
            return fail("truncated header");
        *dataOffset = 8 + lengthBytes + headerLength;
        return true;
    }

    // Reads rows x columns elements in file order, converting each to float.
    bool readValues(const ElementType& type, uint64_t rows, uint64_t columns, bool fortranOrder,
                    float* out) {
        // Cannot overflow: read() has already checked this product. `out` must have room for that
        // many floats.
        const uint64_t count = rows * columns;
        std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkElements * type.size]);
        for (uint64_t first = 0; first < count; first += kChunkElements) {
            const size_t n = (size_t)std::min<uint64_t>(kChunkElements, count - first);
            // The file can still shrink after its size was checked, so a short read is handled
            // here too.
            if (std::fread(chunk.get(), type.size, n, file_) != n)
                return fail("holds fewer values than its shape says");
            for (size_t i = 0; i < n; ++i) {
                // With 2 rows and 3 columns in Fortran order, k = 3 is row 1, column 1, and goes
                // to index (3 % 2) * 3 + 3 / 2 = 4.
                const uint64_t k = first + i;
                // A Fortran-order (H, W) array is stored column by column.
                const uint64_t index = fortranOrder ? (k % rows) * columns + k / rows : k;
                out[index] = elementAt(chunk.get() + i * type.size, type);
            }
        }
        return true;
    }

    std::string path_;
    std::string* error_;
    FILE* file_ = nullptr;
};

}  // namespace

// The zeros switch off the comparison with a wanted grid.
bool readHeightField(const std::string& path, HeightField* field, std::string* error) {
    return Reader(path, error).read(0, 0, field);
}

// The shape is compared only when width is positive.
bool readHeightField(const std::string& path, int width, int height, HeightField* field,
                     std::string* error) {
    return Reader(path, error).read(width, height, field);
}

std::string float32NpyPrefix(std::initializer_list<uint64_t> shape) {
    std::string dimensions;
    for (uint64_t n : shape) dimensions += std::to_string(n) + ", ";
    // "(3,)" but "(3, 4)".
    if (!dimensions.empty()) dimensions.resize(dimensions.size() - (shape.size() > 1 ? 2 : 1));
    // Elements in the host's byte order, which the header names.
    std::string header = std::string("{'descr': '") + (hostIsLittleEndian() ? '<' : '>') +
                         "f4', 'fortran_order': False, 'shape': (" + dimensions + "), }";
    // Magic, version, length, header padded with blanks to a multiple of 64, newline.
    size_t unpadded = 10 + header.size() + 1;
    // For shape (3, 4) the dictionary has 59 characters, so unpadded is 70 and 58 blanks bring the
    // total to 128. The outer remainder adds none when the total is already a multiple of 64.
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    // The length covers the dictionary, blanks and newline but not these ten bytes: 118 in the
    // example above, low byte first. Two bytes limit it to 65535.
    const char prefix[10] = {'\x93', 'N', 'U', 'M', 'P', 'Y', 1, 0, (char)(header.size() & 0xff),
                             (char)(header.size() >> 8)};
    return std::string(prefix, sizeof prefix) + header;
}

bool writeHeightField(const std::string& path, const HeightField& field, std::string* error) {
    // Negative sides are refused before the casts, which would turn them into huge sizes. The
    // count must match because the header promises exactly that many elements.
    if (field.width < 0 || field.height < 0 ||
        field.values.size() != (size_t)field.width * (size_t)field.height) {
        *error = path + ": the heights do not fill a " + std::to_string(field.height) + " x " +
                 std::to_string(field.width) + " grid";
        return false;
    }
    // Kept in a variable because the list passed below holds only a pointer to its characters.
    const std::string prefix = float32NpyPrefix({(uint64_t)field.height, (uint64_t)field.width});
    return replaceFile(path,
                       {{prefix.data(), prefix.size()},
                        {field.values.data(), field.values.size() * sizeof(float)}},
                       error);
}
