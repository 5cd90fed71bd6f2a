// make-pool-image: draws the pool's floor tiles and writes them as PNG; with
// --icon, the program's icon made from the same floor.
//
// The picture is 512 × 512: four by four square tiles, light turquoise with
// thin dark grout at their top and left, so the picture repeats without a
// seam; each tile is glazed slightly differently and the glaze darkens a
// little toward its edges, with a fine deterministic grain, so the floor
// does not look flat. Walls, depth and light are the renderer's. It is
// opaque and has no pure-black pixel, since the image loader turns opaque
// black transparent.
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
constexpr int tilesPerSide = 4;

struct Colour {
    double r, g, b;
};

// The tiles' glaze, the grout's colour and the grout's width as a share of
// a tile (at its top and at its left): the pool's floor has dark grout, the
// icon keeps its lighter look of its own.
struct FloorLook {
    Colour tile, grout;
    double groutShare;
};
constexpr FloorLook poolFloor = {{142, 206, 228}, {62, 92, 104}, 0.04};
constexpr FloorLook iconFloor = {{150, 208, 224}, {224, 232, 230}, 0.035};
constexpr Colour borderTile = {36, 98, 150};  // the icon's rim

// A repeatable pseudo-random value in [-1, 1] for integer coordinates.
double hashNoise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

uint8_t channel(double value) { return (uint8_t)std::clamp(std::lround(value), 8L, 255L); }

// The floor at a point given in tiles from the picture's top-left corner;
// `grainAt` is the pixel whose grain it takes.
Colour floorAt(const FloorLook& look, double tx, double ty, uint32_t grainX, uint32_t grainY) {
    const double groutShare = look.groutShare;
    const Colour floorTile = look.tile;
    const int tileX = (int)std::floor(tx), tileY = (int)std::floor(ty);
    const double fx = tx - tileX, fy = ty - tileY;
    const bool inGrout = fx < groutShare || fy < groutShare;
    const uint32_t wx = (uint32_t)(tileX % tilesPerSide + tilesPerSide) % tilesPerSide;
    const uint32_t wy = (uint32_t)(tileY % tilesPerSide + tilesPerSide) % tilesPerSide;
    Colour c = look.grout;
    if (!inGrout) {
        // Each tile is glazed slightly differently, darker toward its edges.
        const double tileShade = 6.0 * hashNoise(wx, wy, 1);
        const double toEdge = std::min({fx - groutShare, fy - groutShare, 1.0 - fx, 1.0 - fy});
        const double edge = 1.0 - 0.06 * std::exp(-toEdge / 0.04);
        c = {(floorTile.r + tileShade) * edge, (floorTile.g + tileShade) * edge,
             (floorTile.b + 0.6 * tileShade) * edge};
    }
    const double grain = 3.0 * hashNoise(grainX, grainY, 2);
    return {c.r + grain, c.g + grain, c.b + grain};
}

Colour pixelColour(int x, int y) {
    const double tile = (double)imageSize / tilesPerSide;
    return floorAt(poolFloor, (x + 0.5) / tile, (y + 0.5) / tile, (uint32_t)x, (uint32_t)y);
}

constexpr int iconSize = 128;
constexpr double iconCorner = 24;  // radius of the rounded corners, pixels
constexpr double iconTile = 32;        // pixels of a tile in the icon
constexpr double iconFloorOffset = 0;  // floor pixels before the icon's top-left: grout crosses the middle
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
    // Four tiles across the icon, grout crossing its middle.
    const auto inTiles = [](double v) { return (v + iconFloorOffset) / iconTile; };
    const double px = dx + half + dx * along, py = dy + half + dy * along;
    const Colour floor = floorAt(iconFloor, inTiles(px), inTiles(py), (uint32_t)std::lround(px),
                                 (uint32_t)std::lround(py));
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
