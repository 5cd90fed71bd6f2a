// The water scene's frame: drops, the implicit step, the wind's clock and
// the drawing stages. A pass that cannot run is returned and changes nothing; the frame
// goes on with the remaining passes.
#include <algorithm>

#include "framework/library_names.h"
#include "gpu_core/cl_pass.h"
#include "scene/water_scene.h"

clGeometry WaterScene::sceneQuadGeometry() const {
    return {D3DPT_TRIANGLESTRIP, 2, sceneQuad, nullptr, 20, D3DFVF_XYZ | D3DFVF_TEX1};
}

clGeometry WaterScene::copingFrameGeometry() const {
    return {D3DPT_TRIANGLESTRIP, 8, copingFrame, nullptr, 20, D3DFVF_XYZ | D3DFVF_TEX1};
}

namespace {

// A click's splash is 0.008 of the grid's longer side wide and 3.5 cells at
// least, so its rings lie 9 cells apart or more (shorter waves fade within a
// few steps); a rain drop is smaller and gentler.
constexpr float kClickWidthShare = 0.008f;
constexpr float kClickWidthLeast = 3.5f;
constexpr float kRainWidth = 0.7f;
constexpr float kRainStrength = 0.8f;

// The wind's clock runs a frame at a time (a sixtieth of a second at the
// display's usual rate, so that at a lower frame rate the ripples slow down
// with the rings) and repeats after kWindPeriodSeconds, a whole number of
// every ripple's cycles (kWindPeriod in main.fx).
constexpr int kWindFramesPerSecond = 60;
constexpr int kWindPeriodSeconds = 600;

}  // namespace

HRESULT WaterScene::frameMove(IDirect3DDevice9* device, const FrameInput& input, Rain& rain,
                              int iterations) {
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->BeginScene();
    if (input.mouseDrop) {
        float x = input.mouseX, y = input.mouseY;
        if (layout_.screenWidth > 0) layout_.waterPoint(input.mouseX, input.mouseY, &x, &y);
        insertDrop(device, x, y, DropKind::click);
    }
    float x = 0, y = 0;
    if (rain.dropThisFrame(&x, &y)) insertDrop(device, x, y, DropKind::rain);
    const HRESULT stepped = water.step(iterations);
    device->EndScene();
    windFrames_ = (windFrames_ + 1) % (kWindFramesPerSecond * kWindPeriodSeconds);
    return stepped;
}

int WaterScene::bindHeights() {
    const D3DXVECTOR4 gridSize = {(float)width_, (float)height_, 0.0f, 0.0f};
    mainEffect->SetVector(gridSize_, &gridSize);
    const D3DXVECTOR4 stepSize = {1.0f / (float)width_, 1.0f / (float)height_, 0.0f, 0.0f};
    mainEffect->SetVector(stepSize_, &stepSize);
    mainEffect->SetTexture(heightMap_, water.currentHeights->texture);
    return water.packed() ? 1 : 0;
}

HRESULT WaterScene::insertDrop(IDirect3DDevice9*, float x, float y, DropKind kind) {
    if (!mainEffect || !water.currentHeights) return D3DERR_INVALIDCALL;
    // In "f4Position" the bottom edge of the water is 0 and the top edge 1.
    const D3DXVECTOR4 position = {x, 1.0f - y, 0.0f, 0.0f};
    mainEffect->SetVector(position_, &position);
    const float click = std::max(kClickWidthShare * (float)std::max(width_, height_), kClickWidthLeast);
    const bool rain = kind == DropKind::rain;
    const D3DXVECTOR4 shape = {rain ? kRainWidth * click : click, rain ? kRainStrength : 1.0f, 0.0f,
                               0.0f};
    mainEffect->SetVector(dropShape_, &shape);
    const int layout = bindHeights();
    return water.currentHeights->writePass(mainEffect, insertDropTechnique_[layout], 0,
                                           sceneQuadGeometry());
}

void WaterScene::bindPool() {
    const PoolLayout& l = layout_;
    const float longerSide = std::max(l.waterWidth(), l.waterHeight());
    const D3DXVECTOR4 screen = {(float)l.screenWidth, (float)l.screenHeight, longerSide, 0.0f};
    mainEffect->SetVector(screen_, &screen);
    const D3DXVECTOR4 waterRect = {l.waterLeft, l.waterTop, l.waterRight, l.waterBottom};
    mainEffect->SetVector(water_, &waterRect);
    const D3DXVECTOR4 floorShape = {(float)kFloorMargin, l.waterWidth() + 2 * kFloorMargin,
                                    l.waterHeight() + 2 * kFloorMargin, tileSide_};
    mainEffect->SetVector(floor_, &floorShape);
}

HRESULT WaterScene::drawFloorImage(IDirect3DDevice9* device) {
    bindPool();
    mainEffect->SetTexture(tiles_, tileTexture);
    return floorImage.render(device, mainEffect, floorPassTechnique_, sceneQuadGeometry());
}

HRESULT WaterScene::renderSurface(IDirect3DDevice9* device) {
    if (!mainEffect || !surfaceImage.exists()) return D3DERR_INVALIDCALL;
    // Every texel is written: nothing to clear.
    const int layout = bindHeights();
    const D3DXVECTOR4 cellImage = {(float)images_.cellWidth, (float)images_.cellHeight,
                                   (float)images_.surfaceWidth, (float)images_.surfaceHeight};
    mainEffect->SetVector(cellImage_, &cellImage);
    HRESULT hr = slopesImage.render(device, mainEffect, mainPassTechnique_[layout],
                                    sceneQuadGeometry(), &twistImage);
    if (FAILED(hr)) return hr;
    bindPool();
    const double seconds = (double)windFrames_ / kWindFramesPerSecond;
    const D3DXVECTOR4 wind = {(float)seconds, wind_, 0.0f, 0.0f};
    mainEffect->SetVector(windParameters_, &wind);
    mainEffect->SetTexture(slopes_, slopesImage.texture);
    mainEffect->SetTexture(twist_, twistImage.texture);
    return surfaceImage.render(device, mainEffect, surfacePassTechnique_, sceneQuadGeometry());
}

HRESULT WaterScene::copyCoping(IDirect3DDevice9* device) {
    IDirect3DSurface9* target = nullptr;
    HRESULT hr = device->GetRenderTarget(0, &target);
    if (FAILED(hr)) return hr;
    const PoolLayout& l = layout_;
    const auto left = (LONG)l.waterLeft, top = (LONG)l.waterTop, right = (LONG)l.waterRight,
               bottom = (LONG)l.waterBottom, width = (LONG)l.screenWidth,
               height = (LONG)l.screenHeight;
    const RECT strips[4] = {{0, 0, width, top},
                            {0, bottom, width, height},
                            {0, top, left, bottom},
                            {right, top, width, bottom}};
    for (const RECT& strip : strips)
        if (SUCCEEDED(hr) && strip.left < strip.right && strip.top < strip.bottom)
            hr = device->StretchRect(copingImage.surface, &strip, target, &strip, D3DTEXF_POINT);
    target->Release();
    return hr;
}

HRESULT WaterScene::drawPool(IDirect3DDevice9* device, bool wireframe) {
    if (!mainEffect || !surfaceImage.exists() || !floorImage.exists() || !copingImage.exists())
        return D3DERR_INVALIDCALL;
    HRESULT hr = wireframe ? S_OK : copyCoping(device);
    if (wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    bindPool();
    mainEffect->SetTexture(surface_, surfaceImage.texture);
    mainEffect->SetTexture(floorTexture_, floorImage.texture);
    if (SUCCEEDED(hr)) hr = clRunPass(mainEffect, screenPassTechnique_, 0, sceneQuadGeometry());
    if (SUCCEEDED(hr) && wireframe)
        hr = clRunPass(mainEffect, copingPassTechnique_, 0, copingFrameGeometry());
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    return hr;
}
