// Height fields as .npy files: shape (H, W), row 0 first.
//
// Reading takes what numpy writes for a two-dimensional float array: format
// versions 1 to 3, the header's keys in any order with any padding, float32 or
// float64 elements in either byte order (converted to float32), C or Fortran
// order. The header is checked, the file's size against its shape and the
// shape against kMaxHeightFieldSide, before anything is allocated. Writing
// gives float32 in C order, version 1.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The longest side a height field read may have: beyond it W·H no longer
// fits an int, as the library's vectors count their elements.
constexpr int kMaxHeightFieldSide = 1 << 15;

struct HeightField {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // row-major, row 0 first
};

// On failure returns false with a sentence, naming the file, in *error.
bool readHeightField(const std::string& path, HeightField* field, std::string* error);
// The same, refusing before the data is read a shape other than (height, width).
bool readHeightField(const std::string& path, int width, int height, HeightField* field,
                     std::string* error);

// Replaces the file whole (see output_file.h); a symbolic link is written through.
bool writeHeightField(const std::string& path, const HeightField& field, std::string* error);

// What precedes the elements of a float32, C-order .npy file of `shape` in
// the host's byte order: the magic, version 1 and the padded header.
std::string float32NpyPrefix(std::initializer_list<uint64_t> shape);
