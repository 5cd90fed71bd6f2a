// The water scene's frame: drops, the implicit step and the two drawing
// stages. Per-frame work examines almost no results: a failing pass leaves the
// remaining passes to run.
#include "scene/water_scene.h"

void WaterScene::bindSceneQuad(IDirect3DDevice9* device) {
    device->SetStreamSource(0, sceneQuad, 0, 20);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
}

void WaterScene::drawEffectPass0(IDirect3DDevice9* device) {
    UINT passes = 0;
    if (FAILED(mainEffect->Begin(&passes, 0))) return;
    if (SUCCEEDED(mainEffect->BeginPass(0))) {
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        mainEffect->EndPass();
    }
    mainEffect->End();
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

void WaterScene::insertDrop(IDirect3DDevice9* device, float x, float y) {
    clVector1* heights = water.currentHeights;
    IDirect3DTexture9* oldHeights = heights->texture;
    if (FAILED(heights->beginTarget())) return;
    // In "f4Position" the bottom edge of the window is 0 and the top edge 1.
    const D3DXVECTOR4 position = {x, 1.0f - y, 0.0f, 0.0f};
    mainEffect->SetTechnique(insertDropTechnique_);
    mainEffect->SetVector(position_, &position);
    mainEffect->SetTexture(heightMap_, oldHeights);
    bindSceneQuad(device);
    drawEffectPass0(device);
    heights->endTarget();
}

void WaterScene::renderSurface(IDirect3DDevice9* device) {
    surfaceRenderer->BeginScene(surfaceTarget, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    const D3DXVECTOR4 stepSize = {1.0f / (float)width_, 1.0f / (float)height_, 0.0f, 0.0f};
    mainEffect->SetTechnique(mainPassTechnique_);
    mainEffect->SetTexture(heightMap_, water.currentHeights->texture);
    mainEffect->SetTexture(refractMap_, poolCubeMap);
    mainEffect->SetVector(stepSize_, &stepSize);
    bindSceneQuad(device);
    drawEffectPass0(device);
    surfaceRenderer->EndScene(0);
}

void WaterScene::drawStretched(IDirect3DDevice9* device, bool wireframe) {
    if (wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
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
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}
