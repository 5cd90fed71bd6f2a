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
static_assert(sizeof kSceneQuad == 80, "four vertices of 20 bytes");

// A triangle strip around the water: each corner of the screen (x = 0) and
// the water's corner within it (x = 1), the texture coordinates naming the
// corner as above; the pool's layout places them (tCopingPass).
const SceneVertex kCopingFrame[10] = {
    {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {0, 0, 1, 1, 1},
    {1, 0, 1, 1, 1}, {0, 0, 1, 0, 1}, {1, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0},
};

constexpr DWORD kSceneQuadFvf = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr UINT kLargestFloor = 4096;

template <class T>
void releaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

HRESULT createSurfaceTarget(ID3DXRenderToSurface** renderer, IDirect3DTexture9** texture,
                            IDirect3DSurface9** surface, IDirect3DDevice9* device, UINT width,
                            UINT height, D3DFORMAT format) {
    HRESULT hr = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                       D3DPOOL_DEFAULT, texture, nullptr);
    if (FAILED(hr)) return hr;
    hr = (*texture)->GetSurfaceLevel(0, surface);
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC desc;
    (*surface)->GetDesc(&desc);
    return D3DXCreateRenderToSurface(device, desc.Width, desc.Height, desc.Format, TRUE,
                                     D3DFMT_D24S8, renderer);
}

HRESULT WaterScene::buildSimulation(IDirect3DDevice9* device, int width, int height,
                                    float velocity, float damping, int layout) {
    width_ = width;
    height_ = height;
    timeStep = 1.0f;
    spacingX = 1.0f;
    spacingY = 1.0f;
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
    simulationReady_ = SUCCEEDED(hr);
    return hr;
}

HRESULT WaterScene::loadPoolFloor(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer) {
    layout_ = poolLayoutFor((int)backBuffer->Width, (int)backBuffer->Height);
    // One texel a pixel of the screen, so the grout stays as crisp as drawn.
    const UINT side = std::clamp((UINT)std::lround(kFloorImageTiles * layout_.tilePixels), 4u,
                                 kLargestFloor);
    floorSide_ = (float)side;
    if (FAILED(loadImageTexture(L"textures", &floorTexture, backBuffer->Format, device, side, side,
                                L"pool.png"))) {
        MessageBoxW(nullptr, L"Unable to load pool cubemap", L"Error", MB_OK);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WaterScene::buildRendering(IDirect3DDevice9* device) {
    HRESULT hr = createFilledVertexBuffer(device, kSceneQuad, sizeof kSceneQuad, kSceneQuadFvf,
                                          D3DPOOL_DEFAULT, &sceneQuad);
    if (FAILED(hr)) return hr;
    hr = createFilledVertexBuffer(device, kCopingFrame, sizeof kCopingFrame, kSceneQuadFvf,
                                  D3DPOOL_DEFAULT, &copingFrame);
    if (FAILED(hr)) return hr;
    hr = loadEffectFile(L"main.fx", &mainEffect, device, L"shader/", 0, effectMacros);
    if (FAILED(hr)) return hr;
    D3DXHANDLE displacePass = nullptr;
    hr = lookUpEffectNames(mainEffect, L"main.fx", L"shader/",
                           {{&insertDropTechnique_[0], "tInsertDrop"},
                            {&mainPassTechnique_[0], "tMainPass"},
                            {&insertDropTechnique_[1], "tInsertDrop4"},
                            {&mainPassTechnique_[1], "tMainPass4"},
                            {&screenPassTechnique_, "tScreenPass"},
                            {&copingPassTechnique_, "tCopingPass"},
                            {&displacePass, "tDisplacePass"}},
                           {{&position_, "f4Position"}, {&dropShape_, "f4DropShape"},
                            {&heightMap_, "tHeightMap"}, {&stepSize_, "f4StepSize"},
                            {&gridSize_, "f4GridSize"}, {&screen_, "f4Screen"},
                            {&water_, "f4Water"}, {&surface_, "tSurface"}, {&floor_, "tFloor"}});
    if (FAILED(hr)) return hr;
    // Never drawn; the device must merely be able to run it.
    hr = mainEffect->ValidateTechnique(displacePass);
    if (FAILED(hr)) return hr;
    // Slopes and light per cell, in bytes: the screen interpolates them.
    hr = createSurfaceTarget(&surfaceRenderer, &surfaceTexture, &surfaceTarget, device,
                             (UINT)width_, (UINT)height_, D3DFMT_A8R8G8B8);
    renderingReady_ = SUCCEEDED(hr) && floorTexture;
    return hr;
}

void WaterScene::release() {
    releaseAndClear(sceneQuad);
    releaseAndClear(copingFrame);
    releaseAndClear(mainEffect);
    releaseAndClear(surfaceRenderer);
    releaseAndClear(surfaceTexture);
    releaseAndClear(surfaceTarget);
    water.release();
    releaseAndClear(floorTexture);
    clReleaseDevice();
    insertDropTechnique_[0] = insertDropTechnique_[1] = nullptr;
    mainPassTechnique_[0] = mainPassTechnique_[1] = nullptr;
    screenPassTechnique_ = copingPassTechnique_ = nullptr;
    position_ = dropShape_ = heightMap_ = stepSize_ = gridSize_ = screen_ = water_ = surface_ =
        floor_ = nullptr;
    simulationReady_ = renderingReady_ = false;
}

bool WaterScene::ready() const { return simulationReady_ && renderingReady_; }

HRESULT WaterScene::flatten() {
    if (!simulationReady_) return D3DERR_INVALIDCALL;
    HRESULT first = S_OK;
    for (clVector* level : {water.previousHeights, water.nextHeights, water.currentHeights}) {
        const HRESULT hr = level->clear();
        if (SUCCEEDED(first)) first = hr;
    }
    return first;
}
