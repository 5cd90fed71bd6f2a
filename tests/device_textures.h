// Test helpers: textures made, filled and read back directly on the device.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/library_names.h"
#include "platform/d3d9/d3d9device.h"

// Makes single-level Direct3D 9 textures and moves texel data between them and CPU memory. A
// texture travels together with its level 0 surface in one struct, which the caller must release.
// Data goes through a short-lived texture in system memory: locked and read after a copy from the
// render target, or locked and written before a copy to the default pool. Failed device calls are
// reported as non-fatal test failures, so the helpers carry on after one.
struct Target {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // Nulling both pointers makes a second call harmless, and a half-made target can be released
    // too.
    void release() {
        if (surface) surface->Release();
        if (texture) texture->Release();
        surface = nullptr;
        texture = nullptr;
    }
};

inline Target makeTexture(IDirect3DDevice9* device, UINT w, UINT h, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool) {
    Target t;
    EXPECT_EQ(device->CreateTexture(w, h, 1, usage, format, pool, &t.texture, nullptr), S_OK);
    // GetSurfaceLevel adds a reference, which is why release() drops the surface as well as the
    // texture.
    if (t.texture) t.texture->GetSurfaceLevel(0, &t.surface);
    return t;
}

// The bytes of a render target, rows top first.
inline std::vector<BYTE> readBackBytes(IDirect3DDevice9* device, IDirect3DSurface9* target,
                                       UINT w, UINT h, D3DFORMAT format) {
    // GetRenderTargetData copies only into a system memory surface of the same size and format as
    // the target.
    Target staging = makeTexture(device, w, h, 0, format, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(device->GetRenderTargetData(target, staging.surface), S_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(staging.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<BYTE> bytes((BYTE*)locked.pBits,
                            (BYTE*)locked.pBits + w * h * formatTexelBytes(format));
    staging.texture->UnlockRect(0);
    staging.release();
    return bytes;
}

// The floats of a float render target.
inline std::vector<float> readBack(IDirect3DDevice9* device, const Target& target, UINT w, UINT h,
                                   D3DFORMAT format) {
    std::vector<BYTE> bytes = readBackBytes(device, target.surface, w, h, format);
    // Four bytes make one float, so a 4 x 2 R32F target gives 32 bytes and 8 values; formats with
    // more channels give them interleaved.
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

// A plain texture in the default pool filled with R32F `values`.
inline Target makeFilledTexture(IDirect3DDevice9* device, UINT w, UINT h,
                                const std::vector<float>& values) {
    // UpdateTexture requires a system memory source and a default pool destination, hence two
    // textures of equal size and format.
    Target staging = makeTexture(device, w, h, 0, D3DFMT_R32F, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(staging.texture->LockRect(0, &locked, nullptr, 0), S_OK);
    std::memcpy(locked.pBits, values.data(), values.size() * 4);
    staging.texture->UnlockRect(0);
    Target texture = makeTexture(device, w, h, 0, D3DFMT_R32F, D3DPOOL_DEFAULT);
    EXPECT_EQ(device->UpdateTexture(staging.texture, texture.texture), S_OK);
    staging.release();
    return texture;
}
