// The shaded pool drawn over the headless device's back buffer and read
// back as rows of RGB, with one staging texture made at the first picture
// and reused for every other.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/water_scene.h"

class PoolPicture {
public:
    PoolPicture() = default;
    PoolPicture(const PoolPicture&) = delete;
    PoolPicture& operator=(const PoolPicture&) = delete;
    ~PoolPicture() { release(); }

    // The pool as the scene's current heights shade it; returns the first failure.
    HRESULT render(IDirect3DDevice9* device, WaterScene& scene, std::vector<std::uint8_t>* rgb);
    void release();

private:
    IDirect3DTexture9* staging_ = nullptr;
    IDirect3DSurface9* stagingSurface_ = nullptr;
};
