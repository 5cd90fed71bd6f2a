// Reading binary PPM (P6) pictures, as ImageMagick's import writes
// screenshots, for the screenshot checkers of the windowed tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct PpmPicture {
    long width = 0, height = 0;
    std::vector<unsigned char> rgb;  // 8 bits a sample, rows top first
    const unsigned char* at(long x, long y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

namespace ppm_detail {
inline bool readToken(std::FILE* file, long* value) {
    int c = std::fgetc(file);
    while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(file);
        c = std::fgetc(file);
    }
    if (c < '0' || c > '9') return false;
    *value = 0;
    while (c >= '0' && c <= '9') {
        *value = *value * 10 + (c - '0');
        c = std::fgetc(file);
    }
    return true;  // one white-space character after the number is consumed
}
}  // namespace ppm_detail

// Reads 8- or 16-bit samples (16-bit ones are cut to their high byte). On
// failure `error` says why.
inline bool readPpm(const std::string& path, PpmPicture* picture, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": cannot be opened";
        return false;
    }
    long maximum = 0;
    const bool header = std::fgetc(file) == 'P' && std::fgetc(file) == '6' &&
                        ppm_detail::readToken(file, &picture->width) &&
                        ppm_detail::readToken(file, &picture->height) &&
                        ppm_detail::readToken(file, &maximum) &&
                        (maximum == 255 || maximum == 65535) && picture->width > 0 &&
                        picture->height > 0;
    const size_t sampleBytes = maximum == 65535 ? 2 : 1;
    std::vector<unsigned char> samples(header ? (size_t)picture->width * picture->height * 3 * sampleBytes : 0);
    const bool complete = header && std::fread(samples.data(), 1, samples.size(), file) == samples.size();
    std::fclose(file);
    if (!complete) {
        *error = path + ": not a complete binary PPM picture";
        return false;
    }
    picture->rgb.resize(samples.size() / sampleBytes);
    // 16-bit samples are big-endian: the first byte is the 8-bit value.
    for (size_t i = 0; i < picture->rgb.size(); ++i) picture->rgb[i] = samples[i * sampleBytes];
    return true;
}
