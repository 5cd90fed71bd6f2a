// Counts the pixels of a binary PPM (P6, 8 or 16 bits a sample) picture inside a rectangle whose
// colour lies within a tolerance of a given colour, for the framework's
// screenshot tests.
//   framework_screenshot_check FILE LEFT TOP RIGHT BOTTOM R G B TOLERANCE
// prints the count; the rectangle is [LEFT, RIGHT) × [TOP, BOTTOM), clipped
// to the picture. Exit code 2 for bad arguments or an unreadable file.
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool readToken(std::FILE* file, long* value) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "usage: %s FILE LEFT TOP RIGHT BOTTOM R G B TOLERANCE\n", argv[0]);
        return 2;
    }
    long box[4], colour[3];
    for (int i = 0; i < 4; ++i) box[i] = std::atol(argv[2 + i]);
    for (int i = 0; i < 3; ++i) colour[i] = std::atol(argv[6 + i]);
    const long tolerance = std::atol(argv[9]);
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot be opened\n", argv[1]);
        return 2;
    }
    long width = 0, height = 0, maximum = 0;
    const bool header = std::fgetc(file) == 'P' && std::fgetc(file) == '6' &&
                        readToken(file, &width) && readToken(file, &height) &&
                        readToken(file, &maximum) && (maximum == 255 || maximum == 65535) &&
                        width > 0 && height > 0;
    const size_t sampleBytes = maximum == 65535 ? 2 : 1;
    std::vector<unsigned char> pixels(header ? (size_t)width * height * 3 * sampleBytes : 0);
    const bool complete = header && std::fread(pixels.data(), 1, pixels.size(), file) == pixels.size();
    std::fclose(file);
    if (!complete) {
        std::fprintf(stderr, "%s: not a complete binary PPM picture\n", argv[1]);
        return 2;
    }
    long count = 0;
    for (long y = box[1] < 0 ? 0 : box[1]; y < box[3] && y < height; ++y)
        for (long x = box[0] < 0 ? 0 : box[0]; x < box[2] && x < width; ++x) {
            const unsigned char* p = &pixels[((size_t)y * width + x) * 3 * sampleBytes];
            bool near = true;
            for (int c = 0; c < 3; ++c)  // 16-bit samples are big-endian: the first byte is the 8-bit value
                near = near && std::labs(p[c * sampleBytes] - colour[c]) <= tolerance;
            count += near;
        }
    std::printf("%ld\n", count);
    return 0;
}
