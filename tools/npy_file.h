// Height fields as .npy files: float32, shape (H, W), row 0 first.
#pragma once

#include <string>
#include <vector>

struct HeightField {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // row-major, row 0 first
};

// Reads a little-endian float32 array of two dimensions in C order. On
// failure returns false with a sentence in *error.
bool readHeightField(const std::string& path, HeightField* field, std::string* error);

// Writes to a temporary name beside the file and renames it, so that an
// interrupted run never leaves a half-written file.
bool writeHeightField(const std::string& path, const HeightField& field, std::string* error);
