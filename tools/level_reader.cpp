/*
 * Packs the two water levels into one half-width float texture on the graphics device, copies that
 * to system memory and unpacks it into plain arrays. build() makes the effect, the target and the
 * staging texture for one grid size; read() then draws a quad over the target, copies it to
 * staging and walks the locked rows. read() depends on what build() left in the members, so the
 * water it is given must have the size passed there.
 */
#include "level_reader.h"

#include "gpu_core/cl_pass.h"
#include "framework/media/media_messages.h"

namespace {

struct QuadVertex {
    float x, y, z, u, v;
};
// The corners at y = 1 carry v = 0, the first row of a Direct3D texture, so v runs against y.
const QuadVertex kQuad[4] = {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}};
const clGeometry kQuadGeometry = {D3DPT_TRIANGLESTRIP, 2, nullptr, kQuad, sizeof(QuadVertex),
                                  D3DFVF_XYZ | D3DFVF_TEX1};

}  // namespace

HRESULT LevelReader::build(IDirect3DDevice9* device, int width, int height) {
    release();
    device_ = device;
    width_ = width;
    height_ = height;
    HRESULT hr = loadEffectFile(L"levels.fx", &effect_, device, L"shader/", 0, effectMacros);
    if (SUCCEEDED(hr))
        hr = lookUpEffectNames(effect_, L"levels.fx", L"shader/",
                               {{&techniques_[0], "tLevels"}, {&techniques_[1], "tLevels4"}},
                               {{&gridSize_, "f4GridSize"}, {&current_, "tCurrent"},
                                {&previous_, "tPrevious"}});
    // A four-float texel serves two cells, so an odd width rounds up: 5 cells take 3 texels, and
    // read() ignores the last half.
    const UINT texels = (UINT)(width + 1) / 2;
    if (SUCCEEDED(hr))
        hr = device->CreateTexture(texels, (UINT)height, 1, D3DUSAGE_RENDERTARGET,
                                   D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &target_, nullptr);
    if (SUCCEEDED(hr)) hr = target_->GetSurfaceLevel(0, &targetSurface_);
    if (SUCCEEDED(hr))
        hr = device->CreateTexture(texels, (UINT)height, 1, 0, D3DFMT_A32B32G32R32F,
                                   D3DPOOL_SYSTEMMEM, &staging_, nullptr);
    if (SUCCEEDED(hr)) hr = staging_->GetSurfaceLevel(0, &stagingSurface_);
    return hr;
}

HRESULT LevelReader::read(WaterSimulation& water, std::vector<float>* current,
                          std::vector<float>* previous) {
    // The staging surface is the last thing build() makes, so its presence means the earlier steps
    // succeeded too.
    if (!effect_ || !stagingSurface_) return D3DERR_INVALIDCALL;
    IDirect3DSurface9* saved = nullptr;
    HRESULT hr = device_->GetRenderTarget(0, &saved);
    if (FAILED(hr)) return hr;
    hr = device_->SetRenderTarget(0, targetSurface_);
    if (SUCCEEDED(hr)) {
        const D3DXVECTOR4 grid = {(float)width_, (float)height_, 0.0f, 0.0f};
        effect_->SetVector(gridSize_, &grid);
        effect_->SetTexture(current_, water.currentHeights->texture);
        effect_->SetTexture(previous_, water.previousHeights->texture);
        hr = clRunPass(effect_, techniques_[water.packed() ? 1 : 0], 0, kQuadGeometry);
    }
    // The caller's target goes back even when the pass failed, and an error of the pass outranks
    // one from restoring.
    const HRESULT restored = device_->SetRenderTarget(0, saved);
    saved->Release();
    if (SUCCEEDED(hr)) hr = restored;
    if (SUCCEEDED(hr)) hr = device_->GetRenderTargetData(targetSurface_, stagingSurface_);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = staging_->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    const size_t cells = (size_t)width_ * height_;
    current->resize(cells);
    if (previous) previous->resize(cells);
    for (int y = 0; y < height_; ++y) {
        // Rows are stepped by Pitch, in bytes, because the driver may pad them.
        const float* row = (const float*)((const char*)locked.pBits + (size_t)y * locked.Pitch);
        // Cell 5 reads floats 10 and 11 of its row: 8 for texel 2, then 2 for its second half.
        for (int x = 0; x < width_; ++x) {
            // Texel x / 2 holds (current, previous) of cell x in its first or second half.
            const float* pair = row + 4 * (x / 2) + 2 * (x % 2);
            (*current)[(size_t)y * width_ + x] = pair[0];
            if (previous) (*previous)[(size_t)y * width_ + x] = pair[1];
        }
    }
    staging_->UnlockRect(0);
    return S_OK;
}

void LevelReader::release() {
    // Pointers are cleared once released, so this may run repeatedly or after a partial build().
    for (IDirect3DSurface9** surface : {&targetSurface_, &stagingSurface_})
        if (*surface) (*surface)->Release(), *surface = nullptr;
    for (IDirect3DTexture9** texture : {&target_, &staging_})
        if (*texture) (*texture)->Release(), *texture = nullptr;
    if (effect_) effect_->Release();
    effect_ = nullptr;
}
