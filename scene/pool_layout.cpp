/*
 * Works out the pool's geometry from the screen's size alone: first the coping and the water's
 * rectangle, then from that rectangle the simulation grid and the sizes of the shading images.
 * Sizes are clamped to at least 1 on the way, so that later divisions and textures have something
 * to work with.
 */
#include "scene/pool_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCopingShare = 1.0 / 30.0;
constexpr int kCopingLeast = 6;
constexpr double kTilesAcross = 14.0;

}  // namespace

PoolLayout poolLayoutFor(int screenWidth, int screenHeight) {
    PoolLayout l;
    l.screenWidth = std::max(screenWidth, 1);
    l.screenHeight = std::max(screenHeight, 1);
    const int shorter = std::min(l.screenWidth, l.screenHeight);
    // On 1920 x 1080 the coping is 1080 / 30 = 36 pixels; on a shorter side of 100 the share
    // rounds to 3 and the least, 6, applies.
    l.coping = std::max(kCopingLeast, (int)std::lround(kCopingShare * shorter));
    // At least one pixel of water, whatever the screen.
    l.coping = std::min(l.coping, (shorter - 1) / 2);
    l.waterLeft = l.waterTop = (float)l.coping;
    l.waterRight = (float)(l.screenWidth - l.coping);
    l.waterBottom = (float)(l.screenHeight - l.coping);
    // With 1080 - 72 = 1008 pixels of water on the shorter side, a tile is 72 pixels.
    l.tilePixels = (float)(std::min(l.waterWidth(), l.waterHeight()) / kTilesAcross);
    return l;
}

void PoolLayout::waterPoint(float screenX, float screenY, float* waterX, float* waterY) const {
    *waterX = (screenX * screenWidth - waterLeft) / waterWidth();
    *waterY = (screenY * screenHeight - waterTop) / waterHeight();
}

void gridForWater(const PoolLayout& layout, int longerSide, int* width, int* height) {
    *width = *height = std::max(longerSide, 1);
    const double w = layout.waterWidth(), h = layout.waterHeight();
    // A layout that was never filled in has no water and so no proportion; the grid then stays
    // square.
    if (w <= 0 || h <= 0) return;
    const bool wide = w >= h;
    // Water of 1848 x 1008 with 256 cells along the longer side gets 139.6, rounded to 140, along
    // the shorter.
    const long shorter = std::lround(*width * (wide ? h / w : w / h));
    (wide ? *height : *width) = (int)std::max(shorter, 1L);
}

ShadingImages shadingImagesFor(const PoolLayout& layout, int gridWidth, int gridHeight) {
    ShadingImages images;
    const auto blocks = [](float pixels) {
        // The small allowance keeps a rounding error from adding a block: 1848 pixels are 616
        // blocks, not 617.
        return std::max((int)std::ceil(pixels / kSurfacePixels - 1e-3f), 1);
    };
    images.surfaceWidth = blocks(layout.waterWidth());
    images.surfaceHeight = blocks(layout.waterHeight());
    images.cellWidth = std::clamp(gridWidth, 1, images.surfaceWidth);
    images.cellHeight = std::clamp(gridHeight, 1, images.surfaceHeight);
    return images;
}
