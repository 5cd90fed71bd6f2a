// The water scene: what a device reset builds and a device loss releases, the
// frame update that disturbs and advances the water, and the two-stage
// drawing of the pool: per grid cell, the surface's slopes and the sunlight
// that reaches the floor below it, into an off-screen image; then, per pixel
// of the back buffer, the pool (pool_layout.h) with the floor's tiles seen
// through the water.
//
// A reset calls, in this order: buildSimulation, then (after the program's
// own steps) loadPoolFloor and buildRendering. Each returns the first
// failure and leaves what it made for release(), which is harmless when
// nothing exists. The program and the headless simulator share all of it.
#pragma once

#include "framework/d3dx9/d3dx9rendertosurface.h"
#include "framework/library_names.h"
#include "gpu_core/cl_pass.h"
#include "platform/d3dx9/effect.h"
#include "scene/pool_layout.h"
#include "scene/rain.h"
#include "scene/water_simulation.h"

// What the frame update takes from the input of one frame.
struct FrameInput {
    bool mouseDrop = false;  // the left button is held over the water
    float mouseX = 0, mouseY = 0;  // fractions of the window from its top-left corner
};

// A click's splash, or a rain drop's: smaller and gentler.
enum class DropKind { click, rain };

class WaterScene {
public:
    WaterScene() = default;
    WaterScene(const WaterScene&) = delete;
    WaterScene& operator=(const WaterScene&) = delete;
    ~WaterScene() { release(); }

    // The physical parameters (time step and spacings 1, the given velocity
    // and damping), the library, its pool and the objects of the implicit
    // step at width x height, with flat water.
    HRESULT buildSimulation(IDirect3DDevice9* device, int width, int height, float velocity,
                            float damping = kDefaultDamping, int layout = kDefaultLayout);
    // The pool's layout on a back buffer of this description, and its floor:
    // "pool.png" from "textures", a square of four by four tiles, scaled to
    // the tiles' size on the screen, in the back buffer's format. On failure
    // it has shown "Unable to load pool cubemap" (after the file's own
    // message when it is missing) and returns E_FAIL; the program then ends.
    HRESULT loadPoolFloor(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer);
    // The scene quad and the coping's frame, "main.fx" (with "tDisplacePass"
    // validated) and the off-screen target of the grid's size.
    HRESULT buildRendering(IDirect3DDevice9* device);
    // Releases everything in a fixed order, ending with the library's
    // shutdown; each step skips what does not exist.
    void release();
    // Every object of the three build steps exists.
    bool ready() const;

    // One frame: solid fill, the mouse drop (its position taken from the
    // window to the water), the rain drop, then one implicit step of
    // `iterations` conjugate-gradient iterations; the step's failure.
    [[nodiscard]] HRESULT frameMove(IDirect3DDevice9* device, const FrameInput& input, Rain& rain,
                   int iterations = 2);
    // Adds a drop to the current heights at (x, y), fractions of the water
    // from its top-left corner; not clamped. A pass that cannot run is
    // returned and leaves the heights as they were.
    HRESULT insertDrop(IDirect3DDevice9* device, float x, float y,
                       DropKind kind = DropKind::click);
    // The surface's slopes and the floor's sunlight per cell into the
    // off-screen image ("tMainPass"); returns the first failure.
    HRESULT renderSurface(IDirect3DDevice9* device);
    // Draws the pool from the off-screen image over the whole back buffer:
    // the water ("tScreenPass") and the coping around it ("tCopingPass"), as
    // lines when `wireframe`. Runs inside the caller's scene; returns the
    // first pass's failure.
    HRESULT drawPool(IDirect3DDevice9* device, bool wireframe);
    // All three height levels to zero (previous, next, current); the first
    // clear that fails, after which the rest are still cleared.
    [[nodiscard]] HRESULT flatten();
    [[nodiscard]] HRESULT setVelocity(float velocity) { return water.setVelocity(velocity); }
    void setDamping(float damping) { water.setDamping(damping); }

    int width() const { return width_; }
    int height() const { return height_; }
    const PoolLayout& layout() const { return layout_; }

    WaterSimulation water;  // the heights, the right-hand side and the solver
    float timeStep = 0, spacingX = 0, spacingY = 0;
    IDirect3DTexture9* floorTexture = nullptr;
    IDirect3DVertexBuffer9* sceneQuad = nullptr;
    IDirect3DVertexBuffer9* copingFrame = nullptr;
    ID3DXEffect* mainEffect = nullptr;
    ID3DXRenderToSurface* surfaceRenderer = nullptr;
    IDirect3DTexture9* surfaceTexture = nullptr;
    IDirect3DSurface9* surfaceTarget = nullptr;

private:
    clGeometry sceneQuadGeometry() const;
    clGeometry copingFrameGeometry() const;

    int width_ = 0, height_ = 0;
    PoolLayout layout_;
    float floorSide_ = 0;  // pixels of the floor image, one a pixel of the screen
    bool simulationReady_ = false, renderingReady_ = false;
    // Looked up once per effect load.
    // The techniques of the heights' layout: [0] one cell a texel, [1] four.
    D3DXHANDLE insertDropTechnique_[2] = {}, mainPassTechnique_[2] = {};
    D3DXHANDLE screenPassTechnique_ = nullptr, copingPassTechnique_ = nullptr;
    D3DXHANDLE position_ = nullptr, dropShape_ = nullptr, heightMap_ = nullptr,
               stepSize_ = nullptr, gridSize_ = nullptr, screen_ = nullptr, water_ = nullptr,
               surface_ = nullptr, floor_ = nullptr;
    // Sets the grid's parameters and "tHeightMap" for a pass over the
    // current heights; returns the index of the layout's techniques.
    int bindHeights();
};

// Creates a render-target texture of width x height in `format`, its level-0
// surface and a render-to-surface object of the surface's size and format
// with its own D24S8 depth buffer. Returns the first failure.
HRESULT createSurfaceTarget(ID3DXRenderToSurface** renderer, IDirect3DTexture9** texture,
                            IDirect3DSurface9** surface, IDirect3DDevice9* device, UINT width,
                            UINT height, D3DFORMAT format);
