/*
 * Keeps a texture, its surface and a render-to-surface object together as one drawing target.
 * create fills them in that order, render needs all three, and release empties them so that create
 * can run again.
 */
#include "scene/scene_image.h"

HRESULT SceneImage::create(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format) {
    HRESULT hr = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                       D3DPOOL_DEFAULT, &texture, nullptr);
    if (FAILED(hr)) return hr;
    // GetSurfaceLevel adds a reference, so the surface is released separately from the texture.
    hr = texture->GetSurfaceLevel(0, &surface);
    if (FAILED(hr)) return hr;
    return D3DXCreateRenderToSurface(device, width, height, format, FALSE, D3DFMT_UNKNOWN,
                                     &renderer);
}

HRESULT SceneImage::render(IDirect3DDevice9* device, ID3DXEffect* effect, D3DXHANDLE technique,
                           const clGeometry& geometry, SceneImage* second) {
    if (!exists() || (second && !second->exists())) return D3DERR_INVALIDCALL;
    HRESULT hr = renderer->BeginScene(surface, nullptr);
    if (FAILED(hr)) return hr;
    if (second) hr = device->SetRenderTarget(1, second->surface);
    if (SUCCEEDED(hr)) hr = clRunPass(effect, technique, 0, geometry);
    // Unbound even when the pass failed; otherwise later passes would still have the second image
    // as a target while its texture is being read.
    if (second) device->SetRenderTarget(1, nullptr);
    // Every successful BeginScene gets its EndScene, but an earlier failure takes precedence in
    // the result.
    const HRESULT ended = renderer->EndScene(0);
    return FAILED(hr) ? hr : ended;
}

void SceneImage::release() {
    if (renderer) renderer->Release();
    if (surface) surface->Release();
    if (texture) texture->Release();
    renderer = nullptr;
    surface = nullptr;
    texture = nullptr;
}
