// Where the pool lies on a screen: the water in a rectangle framed by the
// coping, and the size of the floor's square tiles, for any screen's shape.
// The grid that follows the screen takes the water's shape, so its cells are
// square on the screen (gridForWater).
#pragma once

// The floor image ("pool.png") holds this many tiles along each side.
constexpr float kFloorImageTiles = 4.0f;

struct PoolLayout {
    int screenWidth = 0, screenHeight = 0;  // pixels
    int coping = 0;                         // pixels of coping on each side
    // The water's rectangle in pixels: left, top, right, bottom.
    float waterLeft = 0, waterTop = 0, waterRight = 0, waterBottom = 0;
    float tilePixels = 0;  // the side of a floor tile on the screen

    float waterWidth() const { return waterRight - waterLeft; }
    float waterHeight() const { return waterBottom - waterTop; }
    // A point of the screen as fractions of the screen, in fractions of the
    // water (0 to 1 on it, beyond it outside), both from the top-left.
    void waterPoint(float screenX, float screenY, float* waterX, float* waterY) const;
};

// The coping a thirtieth of the shorter side (at least 6 pixels), the water
// within, its shorter side fourteen tiles long. A screen too small for any
// water keeps a water of one pixel.
PoolLayout poolLayoutFor(int screenWidth, int screenHeight);

// The grid on the water of a screen, `longerSide` cells along the water's
// longer side and the shorter side in proportion (at least 1), so that its
// cells are square.
void gridForWater(const PoolLayout& layout, int longerSide, int* width, int* height);

// The images the pool is shaded through, in texels. The surface image holds
// one texel a block of kSurfacePixels x kSurfacePixels pixels of the water
// (rounded up), whatever the grid; the per-cell image one texel a cell, but
// never more texels than the surface image along either side: a grid finer
// than that is shaded at the surface image's resolution. So neither shades
// more texels than the water has pixels.
constexpr int kSurfacePixels = 3;
struct ShadingImages {
    int surfaceWidth = 1, surfaceHeight = 1;
    int cellWidth = 1, cellHeight = 1;
};
ShadingImages shadingImagesFor(const PoolLayout& layout, int gridWidth, int gridHeight);
