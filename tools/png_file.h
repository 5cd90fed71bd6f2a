// Writing 8-bit PNG images.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A keyword and its text, written as a tEXt chunk (Latin-1; keywords of 1 to
// 79 printable characters, such as "Description").
using PngText = std::pair<std::string, std::string>;

// Writes width x height pixels, rows top first, of `channels` bytes each
// (3: red, green, blue; 4: with alpha), replacing the file whole and writing
// through a symbolic link (output_file.h). On failure `error` says why.
bool writePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels, std::string* error,
              const std::vector<PngText>& texts = {});
