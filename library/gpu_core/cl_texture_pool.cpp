/*
 * Hands out textures by exact key and takes them back by index. A request first searches its list
 * for a free entry that has a texture and creates a new one only when none matches; reserved
 * entries wait without a texture until they are sorted and created together. A render-target entry
 * counts its extra owners, which decides whether a finished write swaps textures inside the entry
 * or moves the writer to another one. Indices stay valid because entries in use are neither moved
 * nor erased.
 */
#include "cl_texture_pool.h"

#include <utility>

namespace ondivex {

namespace {

int take(std::vector<clPoolEntry>& list, const clTextureKey& key, IDirect3DTexture9** texture,
         IDirect3DSurface9** surface) {
    for (size_t i = 0; i < list.size(); ++i) {
        clPoolEntry& entry = list[i];
        if (!entry.inUse && entry.texture && entry.key == key) {
            entry.inUse = true;
            *texture = entry.texture;
            *surface = entry.surface;
            return (int)i;
        }
    }
    return -1;
}

}  // namespace

clTexturePool::clTexturePool(IDirect3DDevice9* poolDevice) : device(poolDevice) {
    static uint64_t pools = 0;
    // Serials start at 1, so 0 never belongs to a pool.
    serial_ = ++pools;
    // This only sets aside vector capacity; it adds no pool entries.
    renderTargets.reserve(5);
    staging.reserve(5);
}

// Releases every stored texture, even one whose entry is still in use, so owners must compare the
// serial before touching a pool that may be gone.
clTexturePool::~clTexturePool() {
    for (auto* list : {&renderTargets, &staging})
        for (clPoolEntry& entry : *list) {
            if (entry.surface) entry.surface->Release();
            if (entry.texture) entry.texture->Release();
        }
}

HRESULT clTexturePool::createEntry(clPoolEntry& entry, D3DPOOL pool) {
    // Direct3D allows no render-target usage in system memory, so it is dropped for creation only.
    // The key keeps it, and later staging requests with the same key still match.
    DWORD usage = pool == D3DPOOL_SYSTEMMEM ? 0 : entry.key.usage;
    HRESULT hr = D3DERR_INVALIDCALL;
    if (entry.key.width > 0 && entry.key.height > 0)
        hr = device->CreateTexture((UINT)entry.key.width, (UINT)entry.key.height, 1, usage,
                                   entry.key.format, pool, &entry.texture, nullptr);
    if (SUCCEEDED(hr)) hr = entry.texture->GetSurfaceLevel(0, &entry.surface);
    if (FAILED(hr)) {
        // The texture exists here when only fetching its surface failed.
        if (entry.texture) entry.texture->Release();
        entry.texture = nullptr;
        entry.surface = nullptr;
        entry.failed = true;
        lastFailure_ = hr;
    }
    return hr;
}

void clTexturePool::reserve(int width, int height, D3DFORMAT format, DWORD usage, int count) {
    for (int i = 0; i < count; ++i) renderTargets.push_back({{width, height, format, usage}});
}

// Sorting swaps whole entries, which is harmless because a pending entry has no owner holding its
// index. With widths 1, 4, 2, 3 starting at index 0, the plain order is 4, 3, 2, 1 and the
// alternate one 4, 1, 3, 2. The turns follow the index in the whole list, not the position in the
// run.
void clTexturePool::sortPending(bool alternate) {
    size_t start = renderTargets.size();
    while (start > 0 && !renderTargets[start - 1].texture) --start;
    if (renderTargets.size() < 2) return;
    for (size_t i = start; i + 1 < renderTargets.size(); ++i)
        for (size_t j = i; j < renderTargets.size(); ++j) {
            int wi = renderTargets[i].key.width, wj = renderTargets[j].key.width;
            bool widestFirst = !alternate || i % 2 == 0;
            if (widestFirst ? wi < wj : wi > wj) std::swap(renderTargets[i], renderTargets[j]);
        }
}

// One refused texture does not stop the rest. Entries marked failed are skipped, so a second call
// does not try them again.
HRESULT clTexturePool::allocatePending(bool alternate) {
    sortPending(alternate);
    HRESULT first = S_OK;
    for (clPoolEntry& entry : renderTargets)
        if (!entry.texture && !entry.failed) {
            HRESULT hr = createEntry(entry, D3DPOOL_DEFAULT);
            if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        }
    for (clPoolEntry& entry : staging)
        if (!entry.texture && !entry.failed) {
            HRESULT hr = createEntry(entry, D3DPOOL_SYSTEMMEM);
            if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        }
    return first;
}

int clTexturePool::get(clTextureKey key, IDirect3DTexture9** texture,
                       IDirect3DSurface9** surface) {
    int index = take(renderTargets, key, texture, surface);
    if (index >= 0) return index;
    renderTargets.push_back({key});
    if (FAILED(createEntry(renderTargets.back(), D3DPOOL_DEFAULT))) {
        // Removing the entry also means a later request with this key asks the device again.
        renderTargets.pop_back();  // the last entry: no other index moves
        *texture = nullptr;
        *surface = nullptr;
        return -1;
    }
    renderTargets.back().inUse = true;
    *texture = renderTargets.back().texture;
    *surface = renderTargets.back().surface;
    return (int)renderTargets.size() - 1;
}

void clTexturePool::release(int index) {
    if (index < 0 || index >= (int)renderTargets.size()) return;
    clPoolEntry& entry = renderTargets[index];
    // With three owners `sharers` is 2: two releases bring it to 0 and the third frees the entry.
    if (entry.sharers > 0)
        --entry.sharers;
    else
        entry.inUse = false;
}

bool clTexturePool::share(int index) {
    if (index < 0 || index >= (int)renderTargets.size()) return false;
    clPoolEntry& entry = renderTargets[index];
    // The upper limit keeps the counter from wrapping to 0, which would make a shared entry look
    // like it had one owner.
    if (!entry.inUse || entry.sharers == UINT16_MAX) return false;
    ++entry.sharers;
    return true;
}

bool clTexturePool::shared(int index) const {
    return index >= 0 && index < (int)renderTargets.size() && renderTargets[index].sharers > 0;
}

bool clTexturePool::adopt(int owner, int scratch) {
    return !shared(owner) && adoptInto(owner, scratch) == owner;
}

int clTexturePool::adoptInto(int owner, int scratch) {
    const int count = (int)renderTargets.size();
    if (owner < 0 || scratch < 0 || owner >= count || scratch >= count || owner == scratch)
        return -1;
    clPoolEntry& own = renderTargets[owner];
    clPoolEntry& fresh = renderTargets[scratch];
    if (!own.inUse || !fresh.inUse || !(own.key == fresh.key)) return -1;
    if (own.sharers > 0) {  // the other owners keep the old texture
        // The scratch entry stays in use because it now belongs to the writer, who must store the
        // returned index.
        --own.sharers;
        return scratch;
    }
    // Swapping keeps the owner's index valid and leaves the old texture in the scratch entry for
    // the next request.
    std::swap(own.texture, fresh.texture);
    std::swap(own.surface, fresh.surface);
    fresh.inUse = false;
    return owner;
}

int clTexturePool::entryOf(const IDirect3DTexture9* texture) const {
    // The null test keeps a null argument from matching a pending entry.
    for (size_t i = 0; i < renderTargets.size(); ++i)
        if (texture && renderTargets[i].texture == texture) return (int)i;
    return -1;
}

int clTexturePool::entriesInUse() const {
    int count = 0;
    for (const auto* list : {&renderTargets, &staging})
        for (const clPoolEntry& entry : *list) count += entry.inUse ? 1 : 0;
    // A shared entry counts once, however many owners it has.
    return count;
}

int clTexturePool::getStaging(clTextureKey key, IDirect3DTexture9** texture,
                              IDirect3DSurface9** surface) {
    int index = take(staging, key, texture, surface);
    if (index >= 0) return index;
    staging.push_back({key});
    if (FAILED(createEntry(staging.back(), D3DPOOL_SYSTEMMEM))) {
        staging.pop_back();
        *texture = nullptr;
        *surface = nullptr;
        return -1;
    }
    staging.back().inUse = true;
    *texture = staging.back().texture;
    *surface = staging.back().surface;
    return (int)staging.size() - 1;
}

void clTexturePool::releaseStaging(int index) {
    if (index >= 0 && index < (int)staging.size()) staging[index].inUse = false;
}

}  // namespace ondivex
