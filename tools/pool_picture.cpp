/*
 * Draws the pool scene into the back buffer and reads it back as packed RGB bytes, top row first.
 * The pixels pass through a system-memory texture that build makes and render reuses, so build
 * must succeed before render, and again once the back buffer changes size or format.
 */
#include "pool_picture.h"

HRESULT backBufferDescription(IDirect3DDevice9* device, D3DSURFACE_DESC* desc) {
    IDirect3DSurface9* backBuffer = nullptr;
    const HRESULT hr = device->GetBackBuffer(0, 0, 0, &backBuffer);
    if (FAILED(hr)) return hr;
    backBuffer->GetDesc(desc);
    backBuffer->Release();
    return S_OK;
}

HRESULT PoolPicture::build(IDirect3DDevice9* device) {
    release();
    D3DSURFACE_DESC desc;
    HRESULT hr = backBufferDescription(device, &desc);
    if (FAILED(hr)) return hr;
    // GetRenderTargetData copies only into a system-memory surface of the render target's own size
    // and format.
    hr = device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM,
                               &staging_, nullptr);
    return SUCCEEDED(hr) ? staging_->GetSurfaceLevel(0, &stagingSurface_) : hr;
}

HRESULT PoolPicture::render(IDirect3DDevice9* device, WaterScene& scene,
                            std::vector<std::uint8_t>* rgb) {
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, 0, &backBuffer);
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    const int width = (int)desc.Width, height = (int)desc.Height;
    hr = scene.renderSurface(device);
    if (SUCCEEDED(hr)) hr = device->BeginScene();
    if (SUCCEEDED(hr)) {
        hr = scene.drawPool(device, false);
        // Closes the scene even when drawPool fails, so that BeginScene is always paired.
        device->EndScene();
    }
    // Without a successful build there is nothing to copy into, and the call fails after drawing.
    if (SUCCEEDED(hr) && !stagingSurface_) hr = D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(backBuffer, stagingSurface_);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = staging_->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        rgb->resize((size_t)width * height * 3);
        for (int y = 0; y < height; ++y) {
            // Rows are Pitch bytes apart, which may exceed 4 * width. At width 4, pixel x = 1, y =
            // 2 lands at byte (2 * 4 + 1) * 3 = 27.
            const auto* row = (const std::uint8_t*)locked.pBits + (size_t)y * locked.Pitch;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* out = &(*rgb)[((size_t)y * width + x) * 3];
                out[0] = row[4 * x + 2], out[1] = row[4 * x + 1], out[2] = row[4 * x];  // from B, G, R, A
            }
        }
        staging_->UnlockRect(0);
    }
    backBuffer->Release();
    return hr;
}

// The surface holds its own reference, so both are released; the null pointers make a repeated
// call harmless.
void PoolPicture::release() {
    if (stagingSurface_) stagingSurface_->Release();
    if (staging_) staging_->Release();
    stagingSurface_ = nullptr;
    staging_ = nullptr;
}
