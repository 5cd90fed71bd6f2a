// Building and releasing the water scene.
#include "scene/water_scene.h"

#include "gpu_core/cl_library.h"
#include "media/cube_faces.h"
#include "media/media_messages.h"
#include "media/vertex_buffers.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/messagebox.h"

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

constexpr DWORD kSceneQuadFvf = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr UINT kCubeEdge = 512;

template <class T>
void releaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The fixed-function states of the stretch: texture times diffuse colour,
// bilinear filtering, no culling (the strip is wound counter-clockwise on the
// screen), and a camera under which the quad covers the viewport exactly.
void setStretchStates(IDirect3DDevice9* device) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);

    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixOrthoLH(&projection, 2, 2, 1, 100);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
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

HRESULT WaterScene::loadPoolCubeMap(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer) {
    if (FAILED(loadCubeFaces(L"textures", &poolCubeMap, backBuffer->Format, device, kCubeEdge,
                             L"pool.png"))) {
        MessageBoxW(nullptr, L"Unable to load pool cubemap", L"Error", MB_OK);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WaterScene::buildRendering(IDirect3DDevice9* device) {
    setStretchStates(device);
    HRESULT hr = createFilledVertexBuffer(device, kSceneQuad, sizeof kSceneQuad, kSceneQuadFvf,
                                          D3DPOOL_DEFAULT, &sceneQuad);
    if (FAILED(hr)) return hr;
    hr = loadEffectFile(L"main.fx", &mainEffect, device, L"shader/", 0, effectMacros);
    if (FAILED(hr)) return hr;
    D3DXHANDLE displacePass = nullptr;
    hr = lookUpEffectNames(mainEffect, L"main.fx", L"shader/",
                           {{&insertDropTechnique_[0], "tInsertDrop"},
                            {&mainPassTechnique_[0], "tMainPass"},
                            {&insertDropTechnique_[1], "tInsertDrop4"},
                            {&mainPassTechnique_[1], "tMainPass4"},
                            {&displacePass, "tDisplacePass"}},
                           {{&position_, "f4Position"}, {&heightMap_, "tHeightMap"},
                            {&refractMap_, "tRefractMap"}, {&stepSize_, "f4StepSize"},
                            {&gridSize_, "f4GridSize"}});
    if (FAILED(hr)) return hr;
    // Never drawn; the device must merely be able to run it.
    hr = mainEffect->ValidateTechnique(displacePass);
    if (FAILED(hr)) return hr;
    hr = createSurfaceTarget(&surfaceRenderer, &surfaceTexture, &surfaceTarget, device,
                             (UINT)width_, (UINT)height_, D3DFMT_A8R8G8B8);
    renderingReady_ = SUCCEEDED(hr) && poolCubeMap;
    return hr;
}

void WaterScene::release() {
    releaseAndClear(sceneQuad);
    releaseAndClear(mainEffect);
    releaseAndClear(surfaceRenderer);
    releaseAndClear(surfaceTexture);
    releaseAndClear(surfaceTarget);
    water.release();
    releaseAndClear(poolCubeMap);
    clReleaseDevice();
    insertDropTechnique_[0] = insertDropTechnique_[1] = nullptr;
    mainPassTechnique_[0] = mainPassTechnique_[1] = nullptr;
    position_ = heightMap_ = refractMap_ = stepSize_ = gridSize_ = nullptr;
    simulationReady_ = renderingReady_ = false;
}

bool WaterScene::ready() const { return simulationReady_ && renderingReady_; }

void WaterScene::flatten() {
    if (!simulationReady_) return;
    water.previousHeights->clear();
    water.nextHeights->clear();
    water.currentHeights->clear();
}
