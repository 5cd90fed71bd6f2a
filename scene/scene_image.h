// An off-screen image the scene draws into and reads from: a render-target
// texture of one level, its surface, and a render-to-surface object that
// binds it (with no depth buffer: none of the scene's passes test depth).
//
//   SceneImage image;
//   HRESULT hr = image.create(device, width, height, D3DFMT_A8R8G8B8);
//   hr = image.render(device, effect, technique, geometry);   // pass 0 into it
//   ... effect->SetTexture(handle, image.texture) ...
//   image.release();
#pragma once

#include "framework/d3dx9/d3dx9rendertosurface.h"
#include "gpu_core/cl_pass.h"

struct SceneImage {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    ID3DXRenderToSurface* renderer = nullptr;

    // Returns the first failure; what was made is left for release().
    HRESULT create(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format);
    // Pass 0 of `technique` over `geometry` into this image, and into
    // `second` (of the same size and format) as render target 1 when given,
    // for a pass with two colour outputs. Returns the first failure.
    HRESULT render(IDirect3DDevice9* device, ID3DXEffect* effect, D3DXHANDLE technique,
                   const clGeometry& geometry, SceneImage* second = nullptr);
    // Releases what exists; harmless when nothing does.
    void release();
    bool exists() const { return texture && surface && renderer; }
};
