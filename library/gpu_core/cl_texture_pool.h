// The library's pool of textures, keyed by width, height, format and usage.
//
// Every vector, scalar and scratch target takes its storage here. Render
// targets (default pool) and staging textures (system memory) are kept in two
// lists. Entries are appended and never removed; an owner identifies its entry
// by index. The scene reserves entries at device reset and creates them in one
// go (`reserve`, `allocatePending`), so that the per-frame work only takes and
// gives back textures that exist.
//
// An entry is pending (no texture) from `reserve` until `allocatePending`. A
// pending entry, and an entry whose texture could not be created (marked
// failed), is never handed out; `get` and `getStaging` return -1 with null
// pointers when they cannot provide a texture, and `allocatePending` returns
// the first failure.
//
// Ownership: the pool owns every texture and surface it stores, and each is
// stored in exactly one entry at all times. Owners borrow an entry's pointers
// while the entry is theirs. An owner that has written a scratch entry adopts
// it with `adopt`, which swaps the two entries' textures, so the owner's entry
// holds the new texture and the scratch entry, free again, the old one. An
// owner that outlives the pool (by `serial`) gives nothing back.
//
// Several owners may hold one entry (`share`): they read the same texture,
// and none writes it. An owner of a shared entry that writes leaves it:
// `adopt` moves that owner to the scratch entry it wrote, and the others keep
// the old texture. An entry is free when its last owner releases it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9device.h"

namespace ondivex {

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
    uint16_t sharers = 0;                   // owners besides the first (share)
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
    // One owner of the render-target entry fewer; the last one frees it.
    void release(int index);
    // One more owner of render-target entry `index`, which must be in use;
    // otherwise nothing changes and the result is false.
    bool share(int index);
    // Whether render-target entry `index` has more than one owner.
    bool shared(int index) const;
    // Swaps the textures and surfaces of render-target entries `owner` and
    // `scratch` and frees `scratch`. Both must be in use with the same key,
    // and `owner` not shared; otherwise nothing changes and the result is
    // false.
    bool adopt(int owner, int scratch);
    // The same for an owner of a shared entry too, which leaves it for
    // `scratch` instead (the other owners keep the old texture). Returns the
    // owner's entry afterwards, or -1 when nothing changed.
    int adoptInto(int owner, int scratch);
    // The render-target entry that stores `texture`, or -1.
    int entryOf(const IDirect3DTexture9* texture) const;
    int getStaging(clTextureKey key, IDirect3DTexture9** texture, IDirect3DSurface9** surface);
    void releaseStaging(int index);

    // Entries of both lists that owners hold.
    int entriesInUse() const;
    // Tells this pool apart from every other pool the process has made, even
    // one at the same address.
    uint64_t serial() const { return serial_; }
    // Why the last texture creation failed (S_OK when none has).
    HRESULT lastFailure() const { return lastFailure_; }

    IDirect3DDevice9* device;
    std::vector<clPoolEntry> renderTargets;
    std::vector<clPoolEntry> staging;

private:
    HRESULT createEntry(clPoolEntry& entry, D3DPOOL pool);
    HRESULT lastFailure_ = S_OK;
    uint64_t serial_;
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clTextureKey;
using ondivex::clPoolEntry;
using ondivex::clTexturePool;
