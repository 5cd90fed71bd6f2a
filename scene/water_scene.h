// The water scene: what a device reset builds and a device loss releases, the
// frame update that disturbs and advances the water, and the drawing of the
// pool in three stages: per grid cell, the surface's slopes and curvature;
// per block of the screen's pixels, the wind's ripples added and the light,
// glint and refraction of the surface; then, per pixel of the back buffer,
// the pool (pool_layout.h) with the floor seen through the water.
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
#include "scene/scene_image.h"
#include "scene/wind.h"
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
    // The pool's layout on a back buffer of this description, and its floor's
    // tiles: "pool.png" from "textures", a square of four by four tiles,
    // scaled to the tiles' size on the screen, in the back buffer's format.
    // On failure it has shown "Unable to load pool cubemap" (after the
    // file's own message when it is missing) and returns E_FAIL; the program
    // then ends.
    HRESULT loadPoolFloor(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer);
    // The scene quad and the coping's frame, "main.fx" (with "tDisplacePass"
    // validated), the shading's off-screen images (shadingImagesFor) and the
    // floor image, drawn from the tiles once here.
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
    // The surface's slopes and curvature per cell into the per-cell images
    // ("tMainPass"), then the wind's ripples, the light, glint and shift of
    // the surface into the surface image ("tSurfacePass"); returns the first
    // failure.
    HRESULT renderSurface(IDirect3DDevice9* device);
    // Draws the pool from the surface image over the whole of render target
    // 0, which has the screen's size: the coping around the water copied
    // from its image, then the water ("tScreenPass"); when `wireframe`, both
    // as lines ("tCopingPass" for the coping). Runs inside the caller's
    // scene; returns the first failure.
    HRESULT drawPool(IDirect3DDevice9* device, bool wireframe);
    // All three height levels to zero (previous, next, current); the first
    // clear that fails, after which the rest are still cleared.
    [[nodiscard]] HRESULT flatten();
    [[nodiscard]] HRESULT setVelocity(float velocity) { return water.setVelocity(velocity); }
    void setDamping(float damping) { water.setDamping(damping); }
    // The wind's strength (wind.h), 0 to kMaxWind; its ripples evolve with
    // the frames.
    void setWind(float strength) { wind_ = strength; }
    float wind() const { return wind_; }

    int width() const { return width_; }
    int height() const { return height_; }
    const PoolLayout& layout() const { return layout_; }

    const ShadingImages& shadingImages() const { return images_; }

    WaterSimulation water;  // the heights, the right-hand side and the solver
    float timeStep = 0, spacingX = 0, spacingY = 0;
    IDirect3DTexture9* tileTexture = nullptr;  // "pool.png", repeating
    IDirect3DVertexBuffer9* sceneQuad = nullptr;
    IDirect3DVertexBuffer9* copingFrame = nullptr;
    ID3DXEffect* mainEffect = nullptr;
    // Per cell: the slopes and two curvatures, and the mixed curvature.
    SceneImage slopesImage, twistImage;
    SceneImage surfaceImage;  // the light, glint and shift of the surface
    SceneImage floorImage;    // the floor under still water, one texel a pixel
    SceneImage copingImage;   // the coping, drawn once: the whole screen's size

private:
    clGeometry sceneQuadGeometry() const;
    clGeometry copingFrameGeometry() const;

    // The floor image reaches this many pixels beyond the water on every
    // side: as far as the surface ever shifts the floor seen through it
    // (kBendRange in main.fx), so that the walls below the coping show there.
    static constexpr int kFloorMargin = 48;
    // Draws the floor image from the tiles.
    HRESULT drawFloorImage(IDirect3DDevice9* device);
    // The coping's four strips from its image into render target 0: the
    // same pixels as its pass, at the cost of a memory copy.
    HRESULT copyCoping(IDirect3DDevice9* device);

    int width_ = 0, height_ = 0;
    PoolLayout layout_;
    ShadingImages images_;
    float tileSide_ = 0;  // pixels of the tiles' image, one a pixel of the screen
    float wind_ = 0;
    long long windFrames_ = 0;  // frames the wind has blown, modulo its period
    bool simulationReady_ = false, renderingReady_ = false;
    // Looked up once per effect load.
    // The techniques of the heights' layout: [0] one cell a texel, [1] four.
    D3DXHANDLE insertDropTechnique_[2] = {}, mainPassTechnique_[2] = {};
    D3DXHANDLE surfacePassTechnique_ = nullptr, screenPassTechnique_ = nullptr,
               floorPassTechnique_ = nullptr, copingPassTechnique_ = nullptr;
    D3DXHANDLE position_ = nullptr, dropShape_ = nullptr, heightMap_ = nullptr,
               stepSize_ = nullptr, gridSize_ = nullptr, cellImage_ = nullptr, screen_ = nullptr,
               water_ = nullptr, floor_ = nullptr, windParameters_ = nullptr, slopes_ = nullptr,
               twist_ = nullptr, surface_ = nullptr, floorTexture_ = nullptr, tiles_ = nullptr;
    // Sets the pool's placement on the screen for the passes after the
    // per-cell one.
    void bindPool();
    // Sets the grid's parameters and "tHeightMap" for a pass over the
    // current heights; returns the index of the layout's techniques.
    int bindHeights();
};
