// Counts the pixels of a binary PPM picture inside a rectangle whose colour
// lies within a tolerance of a given colour, for the screenshot tests.
//   framework_screenshot_check FILE LEFT TOP RIGHT BOTTOM R G B TOLERANCE
// prints the count; the rectangle is [LEFT, RIGHT) × [TOP, BOTTOM), clipped
// to the picture. Exit code 2 for bad arguments or an unreadable file.
#include <cstdio>
#include <cstdlib>

#include "ppm_picture.h"

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "usage: %s FILE LEFT TOP RIGHT BOTTOM R G B TOLERANCE\n", argv[0]);
        return 2;
    }
    long box[4], colour[3];
    for (int i = 0; i < 4; ++i) box[i] = std::atol(argv[2 + i]);
    for (int i = 0; i < 3; ++i) colour[i] = std::atol(argv[6 + i]);
    const long tolerance = std::atol(argv[9]);
    PpmPicture picture;
    std::string error;
    if (!readPpm(argv[1], &picture, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    long count = 0;
    for (long y = box[1] < 0 ? 0 : box[1]; y < box[3] && y < picture.height; ++y)
        for (long x = box[0] < 0 ? 0 : box[0]; x < box[2] && x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::labs(p[c] - colour[c]) <= tolerance;
            count += near;
        }
    std::printf("%ld\n", count);
    return 0;
}
