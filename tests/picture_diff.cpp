// Where two screenshots of the same size differ, for the program's
// screenshot tests.
//   picture_diff A B THRESHOLD [LEFT TOP RIGHT BOTTOM]
// prints "changed N box L T R B" for the pixels inside the rectangle (the
// whole picture by default, [LEFT, RIGHT) x [TOP, BOTTOM)) where some
// channel differs by more than THRESHOLD, with the box that holds them
// ("box - - - -" when none does). Exit code 2 for bad arguments or pictures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ppm_picture.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 8) {
        std::fprintf(stderr, "usage: %s A B THRESHOLD [LEFT TOP RIGHT BOTTOM]\n", argv[0]);
        return 2;
    }
    PpmPicture a, b;
    std::string error;
    if (!readPpm(argv[1], &a, &error) || !readPpm(argv[2], &b, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "the pictures differ in size: %ldx%ld and %ldx%ld\n", a.width,
                     a.height, b.width, b.height);
        return 2;
    }
    const int threshold = std::atoi(argv[3]);
    long box[4] = {0, 0, a.width, a.height};
    if (argc == 8)
        for (int i = 0; i < 4; ++i) box[i] = std::atol(argv[4 + i]);
    long count = 0, left = a.width, top = a.height, right = -1, bottom = -1;
    for (long y = std::max(box[1], 0L); y < std::min(box[3], a.height); ++y)
        for (long x = std::max(box[0], 0L); x < std::min(box[2], a.width); ++x) {
            const unsigned char *p = a.at(x, y), *q = b.at(x, y);
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(p[c] - q[c]) > threshold;
            if (!differs) continue;
            ++count;
            left = std::min(left, x), right = std::max(right, x + 1);
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
        }
    if (count == 0)
        std::printf("changed 0 box - - - -\n");
    else
        std::printf("changed %ld box %ld %ld %ld %ld\n", count, left, top, right, bottom);
    return 0;
}
