// Building and releasing the water scene.
#include "scene/water_scene.h"

#include <algorithm>
#include <cmath>

#include "framework/library_names.h"
#include "gpu_core/cl_library.h"
#include "framework/media/image_texture.h"
#include "framework/media/media_messages.h"
#include "media/vertex_buffers.h"
#include "framework/win32/messagebox.h"

namespace {

// Builds the water scene's device objects, draws its floor and coping images once, and gives
// everything back. Data flows between the build steps through members: buildSimulation stores the
// grid size and loadPoolFloor the pool layout and tile texture, and buildRendering sizes and draws
// its images from these. A failing step returns at once and leaves earlier objects in their
// members, where release() finds them. Two flags record which half succeeded; ready() needs both,
// flatten() only the simulation's.
struct SceneVertex {
    float x, y, z;
    float u, v;
};

// A triangle strip over the whole viewport at z = 1; texture coordinates
// (0, 0) at the top-left of the screen and (1, 1) at the bottom-right.
const SceneVertex kSceneQuad[4] = {
    {-1, -1, 1, 0, 1},
    {1, -1, 1, 1, 1},
    {-1, 1, 1, 0, 0},
    {1, 1, 1, 1, 0},
};
// Five floats of 4 bytes make 20 per vertex, times 4 is 80. Padding would break the match with the
// vertex format below.
static_assert(sizeof kSceneQuad == 80, "four vertices of 20 bytes");

// A triangle strip around the water: each corner of the screen (x = 0) and
// the water's corner within it (x = 1), the texture coordinates naming the
// corner as above; the pool's layout places them (tCopingPass).
const SceneVertex kCopingFrame[10] = {
    {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {0, 0, 1, 1, 1},
    {1, 0, 1, 1, 1}, {0, 0, 1, 0, 1}, {1, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0},
};

// Position (12 bytes), then one pair of texture coordinates (8 bytes), in the order of
// SceneVertex's fields. Both vertex buffers use it, so a change to the struct must be made here
// too.
constexpr DWORD kSceneQuadFvf = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr UINT kLargestTiles = 4096;

// Takes the pointer by reference so that the member itself becomes null. A second release(), such
// as the destructor's after an explicit call, then skips it.
template <class T>
void releaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

HRESULT WaterScene::buildSimulation(IDirect3DDevice9* device, int width, int height,
                                    float velocity, float damping, int layout) {
    width_ = width;
    height_ = height;
    timeStep = 1.0f;
    spacingX = 1.0f;
    spacingY = 1.0f;
    // Must come before water.build, which refuses to run without the library's pool.
    HRESULT hr = clInitDevice(device);
    if (FAILED(hr)) return hr;
    WaterParameters parameters;
    parameters.timeStep = timeStep;
    parameters.velocity = velocity;
    parameters.spacingX = spacingX;
    parameters.spacingY = spacingY;
    parameters.damping = damping;
    parameters.layout = layout;
    hr = water.build(device, width, height, parameters);
    // After a failed build some objects may exist in water, but flatten() refuses to touch them.
    simulationReady_ = SUCCEEDED(hr);
    return hr;
}

HRESULT WaterScene::loadPoolFloor(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer) {
    layout_ = poolLayoutFor((int)backBuffer->Width, (int)backBuffer->Height);
    // One texel a pixel of the screen, so the grout stays as crisp as drawn.
    const UINT side = std::clamp((UINT)std::lround(kFloorImageTiles * layout_.tilePixels), 4u,
                                 kLargestTiles);
    // Keeps the side actually used, after rounding and clamping: a product of 401.3 gives 401.
    tileSide_ = (float)side;
    if (FAILED(loadImageTexture(L"textures", &tileTexture, backBuffer->Format, device, side, side,
                                L"pool.png"))) {
        MessageBoxW(nullptr, L"Unable to load pool cubemap", L"Error", MB_OK);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WaterScene::buildRendering(IDirect3DDevice9* device) {
    // Buffers in D3DPOOL_DEFAULT are lost with the device, so release() must drop them before a
    // reset and this function make them again.
    HRESULT hr = createFilledVertexBuffer(device, kSceneQuad, sizeof kSceneQuad, kSceneQuadFvf,
                                          D3DPOOL_DEFAULT, &sceneQuad);
    if (FAILED(hr)) return hr;
    hr = createFilledVertexBuffer(device, kCopingFrame, sizeof kCopingFrame, kSceneQuadFvf,
                                  D3DPOOL_DEFAULT, &copingFrame);
    if (FAILED(hr)) return hr;
    hr = loadEffectFile(L"main.fx", &mainEffect, device, L"shader/", 0, effectMacros);
    if (FAILED(hr)) return hr;
    // Local, because the handle is needed only for the validation below.
    D3DXHANDLE displacePass = nullptr;
    // In the paired arrays, [0] and [1] must stay in the order of the index that bindHeights
    // returns.
    hr = lookUpEffectNames(mainEffect, L"main.fx", L"shader/",
                           {{&insertDropTechnique_[0], "tInsertDrop"},
                            {&mainPassTechnique_[0], "tMainPass"},
                            {&insertDropTechnique_[1], "tInsertDrop4"},
                            {&mainPassTechnique_[1], "tMainPass4"},
                            {&surfacePassTechnique_, "tSurfacePass"},
                            {&screenPassTechnique_, "tScreenPass"},
                            {&floorPassTechnique_, "tFloorPass"},
                            {&copingPassTechnique_, "tCopingPass"},
                            {&displacePass, "tDisplacePass"}},
                           {{&position_, "f4Position"}, {&dropShape_, "f4DropShape"},
                            {&heightMap_, "tHeightMap"}, {&stepSize_, "f4StepSize"},
                            {&gridSize_, "f4GridSize"}, {&cellImage_, "f4CellImage"},
                            {&screen_, "f4Screen"}, {&water_, "f4Water"}, {&floor_, "f4Floor"},
                            {&windParameters_, "f4Wind"}, {&slopes_, "tSlopes"},
                            {&twist_, "tTwist"}, {&surface_, "tSurface"},
                            {&floorTexture_, "tFloor"}, {&tiles_, "tTiles"}});
    if (FAILED(hr)) return hr;
    // Never drawn; the device must merely be able to run it.
    hr = mainEffect->ValidateTechnique(displacePass);
    if (FAILED(hr)) return hr;
    // Slopes, curvature, light and shift in bytes, which the passes after
    // filter cheaply.
    images_ = shadingImagesFor(layout_, width_, height_);
    const auto cellWidth = (UINT)images_.cellWidth, cellHeight = (UINT)images_.cellHeight;
    // From here hr carries the first failure: each later step runs only while it is a success, so
    // the function falls through to the flag at the end.
    hr = slopesImage.create(device, cellWidth, cellHeight, D3DFMT_A8R8G8B8);
    if (SUCCEEDED(hr)) hr = twistImage.create(device, cellWidth, cellHeight, D3DFMT_A8R8G8B8);
    if (SUCCEEDED(hr))
        hr = surfaceImage.create(device, (UINT)images_.surfaceWidth, (UINT)images_.surfaceHeight,
                                 D3DFMT_A8R8G8B8);
    // The margin counts on both sides: water 800 pixels wide gets an image of 800 + 2 * 48 = 896.
    if (SUCCEEDED(hr))
        hr = floorImage.create(device, (UINT)(layout_.waterWidth() + 2 * kFloorMargin),
                               (UINT)(layout_.waterHeight() + 2 * kFloorMargin), D3DFMT_A8R8G8B8);
    if (SUCCEEDED(hr)) hr = drawFloorImage(device);
    // At least one texel a side, since a texture cannot have a zero dimension.
    if (SUCCEEDED(hr))
        hr = copingImage.create(device, (UINT)std::max(layout_.screenWidth, 1),
                                (UINT)std::max(layout_.screenHeight, 1), D3DFMT_A8R8G8B8);
    // This pass sets no effect parameters itself, so it must stay after drawFloorImage.
    if (SUCCEEDED(hr))  // bound by drawFloorImage
        hr = copingImage.render(device, mainEffect, copingPassTechnique_, copingFrameGeometry());
    // The texture is checked separately because a failed loadPoolFloor does not show in hr: this
    // function can return success and the scene still not be ready.
    renderingReady_ = SUCCEEDED(hr) && tileTexture;
    return hr;
}

void WaterScene::release() {
    releaseAndClear(sceneQuad);
    releaseAndClear(copingFrame);
    releaseAndClear(mainEffect);
    slopesImage.release();
    twistImage.release();
    surfaceImage.release();
    floorImage.release();
    copingImage.release();
    // Before clReleaseDevice, because the height levels and solver vectors draw their textures
    // from the library's pool.
    water.release();
    releaseAndClear(tileTexture);
    clReleaseDevice();
    // The handles belong to the effect released above and mean nothing to the next one loaded.
    insertDropTechnique_[0] = insertDropTechnique_[1] = nullptr;
    mainPassTechnique_[0] = mainPassTechnique_[1] = nullptr;
    surfacePassTechnique_ = screenPassTechnique_ = floorPassTechnique_ = copingPassTechnique_ =
        nullptr;
    position_ = dropShape_ = heightMap_ = stepSize_ = gridSize_ = cellImage_ = screen_ = water_ =
        floor_ = windParameters_ = slopes_ = twist_ = surface_ = floorTexture_ = tiles_ = nullptr;
    simulationReady_ = renderingReady_ = false;
}

bool WaterScene::ready() const { return simulationReady_ && renderingReady_; }

HRESULT WaterScene::flatten() {
    if (!simulationReady_) return D3DERR_INVALIDCALL;
    HRESULT first = S_OK;
    // The next level counts too: the solver starts from it, so old waves left there would leak
    // into the following step, which runs only a few iterations.
    for (clVector* level : {water.previousHeights, water.nextHeights, water.currentHeights}) {
        const HRESULT hr = level->clear();
        // Keeps the earliest failure without leaving the loop: if the second and third clears
        // fail, the second's code is returned.
        if (SUCCEEDED(first)) first = hr;
    }
    return first;
}
