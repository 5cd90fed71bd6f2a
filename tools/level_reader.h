// Reading the water's two newest levels back to the processor in one
// read-back: a pass ("levels.fx") writes both into one target, which is
// copied to memory and split into W·H heights each, row 0 first. The target
// and its staging copy are made once, by build(); a read creates nothing.
#pragma once

#include <vector>

#include "platform/d3dx9/effect.h"
#include "scene/water_simulation.h"

class LevelReader {
public:
    LevelReader() = default;
    LevelReader(const LevelReader&) = delete;
    LevelReader& operator=(const LevelReader&) = delete;
    ~LevelReader() { release(); }

    // The effect (its messages shown when it cannot be loaded), the target
    // and the staging texture for a grid of width x height. Returns the first
    // failure.
    HRESULT build(IDirect3DDevice9* device, int width, int height);
    // Both levels of `water`; `previous` may be null when only the current
    // one is wanted. Returns the first failure.
    HRESULT read(WaterSimulation& water, std::vector<float>* current, std::vector<float>* previous);
    void release();

private:
    IDirect3DDevice9* device_ = nullptr;
    int width_ = 0, height_ = 0;
    ID3DXEffect* effect_ = nullptr;
    D3DXHANDLE techniques_[2] = {}, gridSize_ = nullptr, current_ = nullptr, previous_ = nullptr;
    IDirect3DTexture9* target_ = nullptr;
    IDirect3DSurface9* targetSurface_ = nullptr;
    IDirect3DTexture9* staging_ = nullptr;
    IDirect3DSurface9* stagingSurface_ = nullptr;
};
