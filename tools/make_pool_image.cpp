// make-pool-image: draws the pool floor seen from above and writes it as PNG.
//
// The picture is 512 × 512: light turquoise tiles with thin grout lines, a
// band of darker tiles along the walls, and a little deterministic variation
// per tile and per pixel so the floor does not look flat. It is opaque and has
// no pure-black pixel, since the image loader turns opaque black transparent.
//
//   make-pool-image [OUTPUT]     (default: textures/pool.png)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "png_file.h"

namespace {

constexpr int imageSize = 512;
constexpr int tileSize = 32;    // 16 × 16 tiles
constexpr int groutWidth = 2;   // pixels of grout at the top and left of each tile
constexpr int borderTiles = 1;  // tiles of the darker band on each side

struct Colour {
    double r, g, b;
};

constexpr Colour floorTile = {128, 206, 222};
constexpr Colour borderTile = {36, 98, 150};
constexpr Colour grout = {196, 214, 212};

// A repeatable pseudo-random value in [-1, 1] for integer coordinates.
double hashNoise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

uint8_t channel(double value) { return (uint8_t)std::clamp(std::lround(value), 8L, 255L); }

Colour pixelColour(int x, int y) {
    const int tileX = x / tileSize, tileY = y / tileSize;
    const int tilesPerSide = imageSize / tileSize;
    const bool inGrout = x % tileSize < groutWidth || y % tileSize < groutWidth ||
                         x == imageSize - 1 || y == imageSize - 1;
    const bool inBorder = tileX < borderTiles || tileY < borderTiles ||
                          tileX >= tilesPerSide - borderTiles ||
                          tileY >= tilesPerSide - borderTiles;

    Colour c = inGrout ? grout : (inBorder ? borderTile : floorTile);
    if (!inGrout) {
        // Each tile is glazed slightly differently.
        const double tileShade = 7.0 * hashNoise(tileX, tileY, 1);
        c = {c.r + tileShade, c.g + tileShade, c.b + 0.6 * tileShade};
    }
    // Fine grain of the surface.
    const double grain = 3.0 * hashNoise(x, y, 2);
    // Light falls off a little towards the walls.
    const double dx = (x + 0.5) / imageSize - 0.5, dy = (y + 0.5) / imageSize - 0.5;
    const double light = 1.0 - 0.18 * (dx * dx + dy * dy);
    return {c.r * light + grain, c.g * light + grain, c.b * light + grain};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 ||
        (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))) {
        std::printf(
            "usage: make-pool-image [OUTPUT]\n"
            "Writes the %d x %d pool-floor picture as PNG (default textures/pool.png).\n",
            imageSize, imageSize);
        return argc > 2 ? 1 : 0;
    }
    const std::string path = argc == 2 ? argv[1] : "textures/pool.png";

    std::vector<uint8_t> rgba((size_t)imageSize * imageSize * 4);
    for (int y = 0; y < imageSize; ++y)
        for (int x = 0; x < imageSize; ++x) {
            const Colour c = pixelColour(x, y);
            uint8_t* p = &rgba[((size_t)y * imageSize + x) * 4];
            p[0] = channel(c.r), p[1] = channel(c.g), p[2] = channel(c.b), p[3] = 255;
        }
    std::string error;
    if (writePng(path, imageSize, imageSize, 4, rgba, &error)) return 0;
    std::fprintf(stderr, "make-pool-image: %s\n", error.c_str());
    return 1;
}
