#include "npy_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>

namespace {

const char kMagic[] = "\x93NUMPY";

std::string reasonOf(int error) { return std::strerror(error); }

// The header's dictionary, e.g. {'descr': '<f4', 'fortran_order': False, 'shape': (3, 4), }
bool parseHeader(const std::string& header, int* rows, int* columns, std::string* error) {
    std::smatch m;
    if (!std::regex_search(header, m, std::regex("'descr'\\s*:\\s*'([^']*)'")) ) {
        *error = "its header names no element type";
        return false;
    }
    if (m[1] != "<f4") {
        *error = "its elements are '" + m[1].str() + "', not float32 ('<f4')";
        return false;
    }
    if (!std::regex_search(header, m, std::regex("'fortran_order'\\s*:\\s*(True|False)"))) {
        *error = "its header has no 'fortran_order'";
        return false;
    }
    if (m[1] == "True") {
        *error = "it is in Fortran order; a row-major (C order) array is needed";
        return false;
    }
    if (!std::regex_search(header, m, std::regex("'shape'\\s*:\\s*\\(([^)]*)\\)"))) {
        *error = "its header has no shape";
        return false;
    }
    std::string shape = m[1];
    if (!std::regex_match(shape, m, std::regex("\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,?\\s*"))) {
        *error = "its shape (" + shape + ") is not two-dimensional (H, W)";
        return false;
    }
    if (m[1].length() > 9 || m[2].length() > 9) {
        *error = "its shape (" + shape + ") is too large";
        return false;
    }
    *rows = std::stoi(m[1]);
    *columns = std::stoi(m[2]);
    return true;
}

}  // namespace

bool readHeightField(const std::string& path, HeightField* field, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": " + reasonOf(errno);
        return false;
    }
    auto fail = [&](const std::string& why) {
        std::fclose(file);
        *error = path + ": " + why;
        return false;
    };
    unsigned char prefix[10];
    if (std::fread(prefix, 1, 8, file) != 8 || std::memcmp(prefix, kMagic, 6) != 0)
        return fail("not a .npy file");
    unsigned major = prefix[6];
    size_t headerLength = 0;
    if (major == 1) {
        if (std::fread(prefix, 1, 2, file) != 2) return fail("truncated header");
        headerLength = prefix[0] | (prefix[1] << 8);
    } else if (major == 2 || major == 3) {
        if (std::fread(prefix, 1, 4, file) != 4) return fail("truncated header");
        headerLength = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | ((size_t)prefix[3] << 24);
        if (headerLength > (1u << 20)) return fail("implausible header length");
    } else {
        return fail("unknown .npy version " + std::to_string(major));
    }
    std::string header(headerLength, '\0');
    if (std::fread(&header[0], 1, headerLength, file) != headerLength)
        return fail("truncated header");
    int rows = 0, columns = 0;
    std::string why;
    if (!parseHeader(header, &rows, &columns, &why)) return fail(why);
    size_t count = (size_t)rows * (size_t)columns;
    field->values.assign(count, 0.0f);
    if (count && std::fread(field->values.data(), sizeof(float), count, file) != count)
        return fail("holds fewer values than its shape says");
    if (std::fgetc(file) != EOF) return fail("holds more data than its shape says");
    std::fclose(file);
    field->width = columns;
    field->height = rows;
    return true;
}

bool writeHeightField(const std::string& path, const HeightField& field, std::string* error) {
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" +
                         std::to_string(field.height) + ", " + std::to_string(field.width) + "), }";
    // Magic, version, length, header padded with blanks to a multiple of 64, newline.
    size_t unpadded = 10 + header.size() + 1;
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = temporary + ": " + reasonOf(errno);
        return false;
    }
    unsigned char prefix[10] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0,
                                (unsigned char)(header.size() & 0xff),
                                (unsigned char)(header.size() >> 8)};
    bool ok = std::fwrite(prefix, 1, 10, file) == 10 &&
              std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
              std::fwrite(field.values.data(), sizeof(float), field.values.size(), file) ==
                  field.values.size();
    int writeError = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(temporary.c_str());
        *error = path + ": cannot write (" + reasonOf(writeError) + ")";
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": " + reasonOf(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
