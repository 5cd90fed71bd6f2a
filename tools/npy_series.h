// A series of height fields as one .npy file of shape (frames, H, W),
// float32 in C order, which numpy reads or memory-maps whole
// (numpy.load(name, mmap_mode='r')). The frame count is fixed at the start;
// frames are written as they come, under a temporary name that becomes the
// file's only when the last frame is in (output_file.h).
#pragma once

#include <string>

#include "output_file.h"

class NpySeriesWriter {
public:
    // Checks the file can be written and writes the header.
    bool begin(const std::string& path, int frames, int width, int height, std::string* error);
    // The next frame's width·height heights, row 0 first.
    bool append(const float* heights, std::string* error);
    // Renames the file into place; every frame must have been appended.
    bool finish(std::string* error);
    bool open() const { return file_.open(); }

private:
    FileReplacement file_;
    std::string path_;
    int frames_ = 0, written_ = 0;
    size_t frameBytes_ = 0;
};
