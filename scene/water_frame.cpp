// The water scene's frame: drops, the implicit step and the two drawing
// stages. A pass that cannot run is returned and changes nothing; the frame
// goes on with the remaining passes.
#include "gpu_core/cl_pass.h"
#include "scene/water_scene.h"

void WaterScene::bindSceneQuad(IDirect3DDevice9* device) {
    device->SetStreamSource(0, sceneQuad, 0, 20);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
}

clGeometry WaterScene::sceneQuadGeometry() const {
    return {D3DPT_TRIANGLESTRIP, 2, sceneQuad, nullptr, 20, D3DFVF_XYZ | D3DFVF_TEX1};
}

void WaterScene::frameMove(IDirect3DDevice9* device, const FrameInput& input, Rain& rain,
                           int iterations) {
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->BeginScene();
    if (input.mouseDrop) insertDrop(device, input.mouseX, input.mouseY);
    float x = 0, y = 0;
    if (rain.dropThisFrame(&x, &y)) insertDrop(device, x, y);
    water.step(iterations);
    device->EndScene();
}

int WaterScene::bindHeights() {
    const D3DXVECTOR4 gridSize = {(float)width_, (float)height_, 0.0f, 0.0f};
    mainEffect->SetVector(gridSize_, &gridSize);
    mainEffect->SetTexture(heightMap_, water.currentHeights->texture);
    return water.packed() ? 1 : 0;
}

HRESULT WaterScene::insertDrop(IDirect3DDevice9*, float x, float y) {
    if (!mainEffect || !water.currentHeights) return D3DERR_INVALIDCALL;
    // In "f4Position" the bottom edge of the window is 0 and the top edge 1.
    const D3DXVECTOR4 position = {x, 1.0f - y, 0.0f, 0.0f};
    mainEffect->SetVector(position_, &position);
    const int layout = bindHeights();
    return water.currentHeights->writePass(mainEffect, insertDropTechnique_[layout], 0,
                                           sceneQuadGeometry());
}

HRESULT WaterScene::renderSurface(IDirect3DDevice9* device) {
    if (!mainEffect || !surfaceRenderer) return D3DERR_INVALIDCALL;
    HRESULT hr = surfaceRenderer->BeginScene(surfaceTarget, nullptr);
    if (FAILED(hr)) return hr;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    const D3DXVECTOR4 stepSize = {1.0f / (float)width_, 1.0f / (float)height_, 0.0f, 0.0f};
    const int layout = bindHeights();
    mainEffect->SetTexture(refractMap_, poolCubeMap);
    mainEffect->SetVector(stepSize_, &stepSize);
    hr = clRunPass(mainEffect, mainPassTechnique_[layout], 0, sceneQuadGeometry());
    const HRESULT ended = surfaceRenderer->EndScene(0);
    return FAILED(hr) ? hr : ended;
}

void WaterScene::drawStretched(IDirect3DDevice9* device, bool wireframe) {
    if (wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // The image covers the window whatever lies behind: without the depth
    // test the device draws it without its depth buffer, on the faster path.
    DWORD depthTest = D3DZB_TRUE;
    device->GetRenderState(D3DRS_ZENABLE, &depthTest);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTexture(0, surfaceTexture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    bindSceneQuad(device);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetRenderState(D3DRS_ZENABLE, depthTest);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}
