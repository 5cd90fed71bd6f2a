// make-pool-image: draws the pool floor seen from above and writes it as PNG;
// with --icon, the program's icon made from the same floor.
//
// The picture is 512 × 512: light turquoise tiles with thin grout lines, a
// band of darker tiles for the walls, shaded as walls and casting a soft
// shadow on the floor, and a little deterministic variation per tile and per
// pixel so the floor does not look flat. It is opaque and has
// no pure-black pixel, since the image loader turns opaque black transparent.
//
// The icon is 128 × 128 (or SIZE × SIZE, the same drawing scaled): a part of
// the floor seen through water with rings spreading from the middle (the
// floor shifted along each ring's slope, crests lit), inside a rounded square
// with a darker rim and smooth transparent corners.
//
//   make-pool-image [OUTPUT]                  (default: textures/pool.png)
//   make-pool-image --icon[=SIZE] [OUTPUT]    (default: textures/icon.png)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Depth cues from the pool's shape, with the sun high at the top-left: the
// band along the edges is the walls, seen from above, darker towards the
// floor and lit on the right and bottom walls (which face the sun); the
// floor is shadowed along the top and left walls and a little darker near
// every wall, where less of the sky reaches it.
double depthShade(int x, int y) {
    const double wall = borderTiles * tileSize;
    const double fromLeft = x + 0.5 - wall, fromTop = y + 0.5 - wall;
    const double fromRight = imageSize - wall - (x + 0.5), fromBottom = imageSize - wall - (y + 0.5);
    const double nearest = std::min({fromLeft, fromTop, fromRight, fromBottom});
    if (nearest < 0) {
        const bool facesSun = nearest == fromRight || nearest == fromBottom;
        const double towardsFloor = 1.0 + nearest / wall;  // 0 at the top of the wall, 1 at its foot
        return (facesSun ? 1.1 : 0.88) * (1.0 - 0.22 * towardsFloor);
    }
    const double shadow = 1.0 - 0.22 * std::exp(-fromLeft / 9.0) - 0.22 * std::exp(-fromTop / 9.0);
    const double skyHidden = 1.0 - 0.12 * std::exp(-nearest / 16.0);
    return shadow * skyHidden;
}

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
    const double light = (1.0 - 0.18 * (dx * dx + dy * dy)) * depthShade(x, y);
    return {c.r * light + grain, c.g * light + grain, c.b * light + grain};
}

constexpr int iconSize = 128;
constexpr double iconCorner = 24;  // radius of the rounded corners, pixels
constexpr int iconFloorOffset = 96;  // floor pixel at the icon's top-left: grout crosses the middle
constexpr double iconRim = 5;        // width of the darker rim, pixels

// The pixel (x, y) of an icon of `size` pixels, drawn in the coordinates of
// the 128-pixel one: height field h(r) = cos(k r) e^(-r / decay) of rings
// around the middle; the floor is seen shifted along the slope dh/dr and the
// crests are lit.
Colour iconColour(int x, int y, int size, double* alpha) {
    const double half = iconSize / 2.0, scale = (double)iconSize / size;
    const double dx = (x + 0.5) * scale - half, dy = (y + 0.5) * scale - half;
    const double r = std::sqrt(dx * dx + dy * dy);
    constexpr double k = 0.38, decay = 70.0, shift = 4.0;
    const double envelope = std::exp(-r / decay);
    const double slope = -k * std::sin(k * r) * envelope;
    const double crest = std::max(0.0, std::cos(k * r)) * envelope;
    const double along = r > 0 ? shift * slope / k / r : 0.0;
    const auto floorAt = [](double v) {
        return std::clamp((int)std::lround(v) + iconFloorOffset, 0, imageSize - 1);
    };
    const Colour floor = pixelColour(floorAt(dx + half - 0.5 + dx * along), floorAt(dy + half - 0.5 + dy * along));
    const double light = 70.0 * crest * crest;
    // Distance outside the rounded square, for a one-pixel soft edge.
    const double qx = std::max(std::abs(dx) - (half - iconCorner), 0.0);
    const double qy = std::max(std::abs(dy) - (half - iconCorner), 0.0);
    const double outside = std::sqrt(qx * qx + qy * qy) - iconCorner;
    *alpha = std::clamp(0.5 - outside / scale, 0.0, 1.0);
    const double rim = std::clamp((outside + iconRim) / scale + 0.5, 0.0, 1.0);
    const Colour water = {floor.r + light, floor.g + light, floor.b + 0.8 * light};
    return {water.r + rim * (borderTile.r - water.r), water.g + rim * (borderTile.g - water.g),
            water.b + rim * (borderTile.b - water.b)};
}

// The pool floor, or (iconSize > 0) the icon of that size.
bool writePicture(const std::string& path, int iconPixels, std::string* error) {
    const bool icon = iconPixels > 0;
    const int size = icon ? iconPixels : imageSize;
    std::vector<uint8_t> rgba((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double alpha = 1.0;
            const Colour c = icon ? iconColour(x, y, size, &alpha) : pixelColour(x, y);
            uint8_t* p = &rgba[((size_t)y * size + x) * 4];
            p[0] = channel(c.r), p[1] = channel(c.g), p[2] = channel(c.b);
            p[3] = (uint8_t)std::lround(255.0 * alpha);
        }
    return writePng(path, size, size, 4, rgba, error);
}

}  // namespace

int main(int argc, char** argv) {
    int iconPixels = 0;
    if (argc >= 2 && !std::strcmp(argv[1], "--icon")) iconPixels = iconSize;
    else if (argc >= 2 && !std::strncmp(argv[1], "--icon=", 7)) {
        char* end = nullptr;
        const long size = std::strtol(argv[1] + 7, &end, 10);
        if (*end || size < 16 || size > 1024) {
            std::fprintf(stderr, "make-pool-image: icon size '%s' is not 16 to 1024\n", argv[1] + 7);
            return 1;
        }
        iconPixels = (int)size;
    }
    const bool icon = iconPixels > 0;
    const int rest = argc - (icon ? 2 : 1);
    if (rest > 1 || (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))) {
        std::printf(
            "usage: make-pool-image [--icon[=SIZE]] [OUTPUT]\n"
            "Writes the %d x %d pool-floor picture as PNG (default textures/pool.png), or\n"
            "with --icon the program's %d x %d icon (default textures/icon.png), with\n"
            "--icon=SIZE the same icon at SIZE x SIZE pixels (16 to 1024).\n",
            imageSize, imageSize, iconSize, iconSize);
        return rest > 1 ? 1 : 0;
    }
    const std::string path =
        rest == 1 ? argv[argc - 1] : icon ? "textures/icon.png" : "textures/pool.png";
    std::string error;
    if (writePicture(path, iconPixels, &error)) return 0;
    std::fprintf(stderr, "make-pool-image: %s\n", error.c_str());
    return 1;
}
