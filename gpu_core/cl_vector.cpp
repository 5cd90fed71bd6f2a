// GPU vectors: creation and destruction, the shared effect, the write
// protocol, clearing, copying and moving values to and from the processor.
#include "cl_vector.h"

#include <cstdio>
#include <cstring>

clVector::Effect clVector::effect;
// Counts the vectors that got through the set-up in create, whether or not they received a
// texture. The first one loads the shared effect and the destructor of the last one releases it.
int clVector::instanceCount = 0;
int clVector::foldLevelsPerPass = 2;

clVector::~clVector() {
    // A vector that outlives the pool it took its entry from gives nothing back.
    if (clTexturePool* pool = poolIndex >= 0 ? clPoolWithSerial(poolSerial_) : nullptr)
        pool->release(poolIndex);
    if (savedTarget) {
        savedTarget->Release();
        savedTarget = nullptr;
    }
    // counted_ is set in create, so a vector whose create was refused at the start does not lower
    // a count it never raised.
    if (counted_ && --instanceCount == 0 && effect.effect) {
        effect.effect->Release();
        effect.effect = nullptr;
    }
}

// Records the shape, takes a pool entry with that key and joins the users of the shared effect. A
// second call on a counted vector is refused, because it would take another entry and count the
// vector twice.
HRESULT clVector::create(IDirect3DDevice9* device, int w, int h, bool staticData, D3DFORMAT fmt) {
    if (!device || !clPool || counted_) return D3DERR_INVALIDCALL;
    clDevice = device;
    // GetRenderTarget adds a reference, which the destructor releases. Later operations put this
    // target back after drawing, so it should be the bound one when the vector is created.
    device->GetRenderTarget(0, &savedTarget);
    width = w;
    height = h;
    format = fmt;
    pingPong = 0;
    // Static data gets a plain texture, which the device will not accept as a render target; such
    // a vector is filled through setData rather than by passes.
    usage = staticData ? 0 : D3DUSAGE_RENDERTARGET;
    sizeInfo[0] = (float)w;
    sizeInfo[1] = (float)h;
    // The reciprocals are the size of one texel in texture coordinates: a width of 4 gives 0.25.
    // Width and height must therefore not be zero.
    sizeInfo[2] = 1.0f / (float)w;
    sizeInfo[3] = 1.0f / (float)h;
    poolIndex = clPool->get(getKey(), &texture, &surface);
    poolSerial_ = clPool->serial();
    scratchIndex[0] = scratchIndex[1] = -1;
    scratchTexture[0] = scratchTexture[1] = nullptr;
    scratchSurface[0] = scratchSurface[1] = nullptr;
    // Has to come before the count is raised, since loadEffect returns at once when instanceCount
    // is already 1 or more.
    loadEffect();
    ++instanceCount;
    counted_ = true;
    // A texture the device refused leaves a vector that every operation refuses.
    if (poolIndex < 0 || !texture) return poolFailure();
    return S_OK;
}

HRESULT clVector::createForCount(IDirect3DDevice9* device, int count, bool staticData,
                                 D3DFORMAT fmt) {
    // k is the base-2 logarithm of count, rounded down, and the width gets the larger half of it.
    // A count of 8 gives k = 3 and a 4 x 2 texture; 16 gives k = 4 and 4 x 4.
    int k = 0;
    for (int c = count; c > 1; c >>= 1) ++k;
    return create(device, 1 << ((k + 1) / 2), 1 << (k / 2), staticData, fmt);
}

void clVector::loadEffect() {
    if (instanceCount >= 1) return;
    Effect& e = effect;
    e.effect = clLoadEffect(L"clVector.fx");
    clLookUpParameters(e.effect, {{&e.fMultiply, "fMultiply"}, {&e.fMultiply2, "fMultiply2"},
                                  {&e.f4TexShift, "f4TexShift"}, {&e.fShift, "fShift"},
                                  {&e.fSize, "fSize"}, {&e.tVector, "tVector"},
                                  {&e.tVector2, "tVector2"}, {&e.tLastPass, "tLastPass"},
                                  {&e.tMultiply, "tMultiply"}, {&e.f4ReduceFold, "f4ReduceFold"}});
    clLookUpTechniques(
        e.effect,
        {{&e.tMultiplyScal, "tMultiplyScal"}, {&e.tVectorAdd, "tVectorAdd"},
         {&e.tVectorMultiply, "tVectorMultiply"}, {&e.tReduceAddFirst, "tReduceAddFirst"},
         {&e.tReduceAddRest, "tReduceAddRest"}, {&e.tReduceAddRestX, "tReduceAddRestX"},
         {&e.tReduceAddRestY, "tReduceAddRestY"}, {&e.tReduceAddLast, "tReduceAddLast"},
         {&e.tVectorMultiplyMatAllCases, "tVectorMultiplyMatAllCases"},
         {&e.tVectorMultiplyMatAllCases_noadd, "tVectorMultiplyMatAllCases_noadd"},
         {&e.tUnpackVector, "tUnpackVector"}, {&e.tPackVector, "tPackVector"},
         {&e.tReduceAddFirstX, "tReduceAddFirstX"}, {&e.tReduceAddFirstY, "tReduceAddFirstY"},
         {&e.tReduceAddRestOdd, "tReduceAddRestOdd"}, {&e.tReduceAddRestXOdd, "tReduceAddRestXOdd"},
         {&e.tReduceAddRestYOdd, "tReduceAddRestYOdd"}});
    clLookUpParameters(e.effect, {{&e.f4FoldLevel[0], "f4FoldLevel1"},
                                  {&e.f4FoldLevel[1], "f4FoldLevel2"},
                                  {&e.f4FoldLevel[2], "f4FoldLevel3"}});
    // tReduceAdd{First,Rest}{2,3}{,X,Y}{,Odd}
    const char* kinds[3] = {"", "X", "Y"};
    // Builds each technique name from its four choices. Levels 2, kind 1, first 1 and odd 0 give
    // tReduceAddFirst2X, kept in tReduceFold[0][1][1][0]. Single-level folds have no digit in
    // their names and are looked up in the list above.
    for (int levels = 2; levels <= kMaxFoldLevels; ++levels)
        for (int kind = 0; kind < 3; ++kind)
            for (int first = 0; first < 2; ++first)
                for (int odd = 0; odd < 2; ++odd) {
                    char name[40];
                    std::snprintf(name, sizeof name, "tReduceAdd%s%d%s%s", first ? "First" : "Rest",
                                  levels, kinds[kind], odd ? "Odd" : "");
                    e.tReduceFold[levels - 2][kind][first][odd] = e.effect->GetTechniqueByName(name);
                }
}

HRESULT clVector::poolFailure() {
    // lastFailure can still be S_OK when no creation has failed, so a generic error stands in and
    // callers receive a failure code in either case.
    HRESULT hr = clPool->lastFailure();
    return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
}

clTextureKey clVector::getKey() { return {width, height, format, usage}; }
IDirect3DSurface9* clVector::getSurface() { return surface; }

bool clVector::sameShape(const clVector* other) const {
    return other && other->texture && other->width == width && other->height == height &&
           other->format == format;
}

// ============================================================ write protocol

IDirect3DSurface9* clVector::acquireTarget() {
    // Takes a second entry with the vector's own key, so that a pass can sample the current
    // texture while it draws into another one. On failure the surface is null, which beginTarget
    // turns into an error.
    scratchIndex[0] = clPool->get(getKey(), &scratchTexture[0], &scratchSurface[0]);
    return scratchSurface[0];
}

// Binds a scratch target for the next draw. A successful call must be followed by endTarget, which
// restores the saved target and makes the drawn texture the vector's own; after a failure nothing
// is left to end.
HRESULT clVector::beginTarget() {
    if (!created()) return D3DERR_INVALIDCALL;
    IDirect3DSurface9* target = acquireTarget();
    HRESULT hr = target ? clDevice->SetRenderTarget(0, target) : poolFailure();
    if (FAILED(hr)) abandonTarget();
    return hr;
}

// Gives the scratch entry back and resets the fields, so a second call finds index -1 and releases
// nothing.
void clVector::abandonTarget() {
    if (scratchIndex[0] >= 0) clPool->release(scratchIndex[0]);
    scratchIndex[0] = -1;
    scratchTexture[0] = nullptr;
    scratchSurface[0] = nullptr;
}

HRESULT clVector::endTarget() {
    HRESULT hr = clDevice->SetRenderTarget(0, savedTarget);
    if (FAILED(hr)) {
        abandonTarget();  // the vector keeps its previous values
        return hr;
    }
    commitTarget();
    return S_OK;
}

// Exchanges textures instead of copying pixels, so texture and surface pointers fetched before a
// write may be stale after it. If adopt refuses, the scratch entry goes back to the pool and the
// vector keeps its previous values.
void clVector::commitTarget() {
    // The vector's entry takes the fresh texture; the scratch entry, free
    // again, keeps the old one.
    if (clPool->adopt(poolIndex, scratchIndex[0])) {
        texture = scratchTexture[0];
        surface = scratchSurface[0];
    } else {
        clPool->release(scratchIndex[0]);
    }
    scratchIndex[0] = -1;
    scratchTexture[0] = nullptr;
    scratchSurface[0] = nullptr;
}

HRESULT clVector::writePass(D3DXHANDLE technique, UINT pass) {
    return writePass(effect.effect, technique, pass);
}

// The caller sets the effect's parameters first. They may name this vector's own texture, because
// the pass draws into the scratch entry and the exchange happens in endTarget.
HRESULT clVector::writePass(ID3DXEffect* passEffect, D3DXHANDLE technique, UINT pass) {
    HRESULT hr = beginTarget();
    if (FAILED(hr)) return hr;
    passEffect->SetTechnique(technique);
    clDrawQuadPass(passEffect, pass);
    return endTarget();
}

// ============================================================ whole-vector operations

HRESULT clVector::clear() {
    if (!created()) return D3DERR_INVALIDCALL;
    // Works on the vector's own surface without a scratch entry, since a clear reads nothing.
    HRESULT hr = clDevice->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;  // a plain texture: nothing is cleared
    clDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    return clDevice->SetRenderTarget(0, savedTarget);
}

HRESULT clVector::assign(const clVector* source) {
    // The copy draws straight into this vector's surface, so the source must be a different
    // vector: a texture cannot be sampled while it is the render target.
    if (!created() || !sameShape(source) || source == this) return D3DERR_INVALIDCALL;
    HRESULT hr = clDevice->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;
    // The copy is the scaling pass with a factor of 1.
    effect.effect->SetFloat(effect.fMultiply, 1.0f);
    effect.effect->SetTexture(effect.tVector, source->texture);
    effect.effect->SetTechnique(effect.tMultiplyScal);
    clDrawQuadPass(effect.effect, 0);
    return clDevice->SetRenderTarget(0, savedTarget);
}

HRESULT clVector::writeFromSurface(IDirect3DSurface9* staging) {
    if (!created()) return D3DERR_INVALIDCALL;
    // UpdateSurface copies from system memory to the default pool, hence the staging surface as
    // its source.
    return clDevice->UpdateSurface(staging, nullptr, surface, nullptr);
}

HRESULT clVector::readToSurface(IDirect3DSurface9* staging) {
    if (!created()) return D3DERR_INVALIDCALL;
    // GetRenderTargetData needs a render target as its source, so this fails for a vector created
    // with static data.
    return clDevice->GetRenderTargetData(surface, staging);
}

HRESULT clVector::setData(const float* values) {
    if (!created() || !values) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    // values must hold getSize() floats. They go through a system-memory texture, which is
    // unlocked before the upload and returned to the pool whether or not the steps in between
    // succeed.
    int index = clPool->getStaging(getKey(), &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    D3DLOCKED_RECT locked;
    HRESULT hr = staging->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        std::memcpy(locked.pBits, values, (size_t)getSize() * sizeof(float));
        staging->UnlockRect(0);
        hr = writeFromSurface(stagingSurface);
    }
    clPool->releaseStaging(index);
    return hr;
}

HRESULT clVector::getData(float* values) {
    if (!created() || !values) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = clPool->getStaging(getKey(), &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    // The download has to finish before the lock, since the values are read from the staging copy.
    // When either step fails, the caller's array is left untouched.
    HRESULT hr = readToSurface(stagingSurface);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(hr)) hr = staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        std::memcpy(values, locked.pBits, (size_t)getSize() * sizeof(float));
        staging->UnlockRect(0);
    }
    clPool->releaseStaging(index);
    return hr;
}
