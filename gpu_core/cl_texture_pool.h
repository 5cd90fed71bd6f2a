// The library's pool of textures, keyed by width, height, format and usage.
//
// Every vector, scalar and scratch target takes its storage here. Render
// targets (default pool) and staging textures (system memory) are kept in two
// lists. Entries are appended and never removed; an owner identifies its entry
// by index. The scene reserves entries at device reset and creates them in one
// go (`reserve`, `allocatePending`), so that the per-frame work only takes and
// gives back textures that exist.
//
// An entry is pending (no texture) from `reserve` until `allocatePending`. An
// entry whose texture could not be created is marked failed and is never
// handed out; `get` and `getStaging` return -1 with null pointers when they
// cannot provide a texture, and `allocatePending` returns the first failure.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9device.h"

struct clTextureKey {
    int width;
    int height;
    D3DFORMAT format;
    DWORD usage;

    bool operator==(const clTextureKey& other) const {
        return width == other.width && height == other.height && format == other.format &&
               usage == other.usage;
    }
};

struct clPoolEntry {
    clTextureKey key;
    bool inUse = false;
    bool failed = false;                    // the device refused to create its texture
    IDirect3DTexture9* texture = nullptr;   // owned by the pool; null while pending
    IDirect3DSurface9* surface = nullptr;   // level 0 of texture; owned by the pool
};

class clTexturePool {
public:
    explicit clTexturePool(IDirect3DDevice9* device);
    virtual ~clTexturePool();
    clTexturePool(const clTexturePool&) = delete;
    clTexturePool& operator=(const clTexturePool&) = delete;

    // Appends `count` pending render-target entries with this key.
    void reserve(int width, int height, D3DFORMAT format, DWORD usage, int count);
    // Orders the pending run, then creates every missing texture of both lists.
    HRESULT allocatePending(bool alternate);
    // Reorders the trailing run of pending render-target entries by width:
    // descending, or (alternate) widest and narrowest by turns.
    void sortPending(bool alternate);

    int get(clTextureKey key, IDirect3DTexture9** texture, IDirect3DSurface9** surface);
    void release(int index);
    // Gives an entry back carrying the texture and surface the owner holds now.
    void giveBack(int index, IDirect3DTexture9* texture, IDirect3DSurface9* surface);
    int getStaging(clTextureKey key, IDirect3DTexture9** texture, IDirect3DSurface9** surface);
    void releaseStaging(int index);

    // Why the last texture creation failed (S_OK when none has).
    HRESULT lastFailure() const { return lastFailure_; }

    IDirect3DDevice9* device;
    std::vector<clPoolEntry> renderTargets;
    std::vector<clPoolEntry> staging;

private:
    HRESULT createEntry(clPoolEntry& entry, D3DPOOL pool);
    HRESULT lastFailure_ = S_OK;
};
