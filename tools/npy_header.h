// The header of a .npy file: a Python dictionary literal such as
//   {'descr': '<f4', 'fortran_order': False, 'shape': (3, 4), }
// read by a scanner that walks the text once and never nests deeper than the
// shape's tuple, so any header costs time in proportion to its length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NpyHeader {
    std::string descr;             // the element type, such as '<f4'
    bool fortranOrder = false;
    std::vector<uint64_t> shape;   // at most kMaxDimensions
};

constexpr size_t kMaxDimensions = 32;
// Larger dimensions are refused as they are read.
constexpr uint64_t kMaxDimension = uint64_t(1) << 40;

// On failure returns false with the reason, a clause such as "its header has
// no 'shape'", in *error.
bool parseNpyHeader(const std::string& text, NpyHeader* header, std::string* error);

// The text shown for a value the file holds: at most 40 characters, with
// bytes that are not printable ASCII escaped.
std::string quotedForMessage(const std::string& text);
