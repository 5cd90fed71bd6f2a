// The shaded pool drawn over the headless device's back buffer and read
// back as rows of RGB, through one staging texture that build() makes
// before the first picture: a picture creates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/water_scene.h"

// The size and format of the device's back buffer.
HRESULT backBufferDescription(IDirect3DDevice9* device, D3DSURFACE_DESC* desc);

class PoolPicture {
public:
    PoolPicture() = default;
    PoolPicture(const PoolPicture&) = delete;
    PoolPicture& operator=(const PoolPicture&) = delete;
    ~PoolPicture() { release(); }

    // The staging texture of the back buffer's size and format.
    HRESULT build(IDirect3DDevice9* device);
    // The pool as the scene's current heights shade it; returns the first failure.
    HRESULT render(IDirect3DDevice9* device, WaterScene& scene, std::vector<std::uint8_t>* rgb);
    void release();

private:
    IDirect3DTexture9* staging_ = nullptr;
    IDirect3DSurface9* stagingSurface_ = nullptr;
};
