// GPU vectors: creation and destruction, the shared effect, the write
// protocol, clearing, copying and moving values to and from the processor.
#include "cl_vector.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace ondivex {

clVector::~clVector() {
    // A vector that outlives its context, or is deleted on another thread,
    // gives nothing back: the pool releases everything when the context goes.
    const bool live = clContext::isLive(context_, contextSerial_);
    // The thread is asked only of a live context, since `context_` may point to a destroyed one.
    const bool owner = live && context_->onOwnThread();
    if (owner && poolIndex >= 0) pool().release(poolIndex);
    // This reference came from GetRenderTarget and belongs to the vector, not the pool, so it is
    // dropped even when the context is already gone.
    if (savedTarget && (owner || !live)) savedTarget->Release();
    savedTarget = nullptr;
}

HRESULT clVector::create(IDirect3DDevice9* device, int w, int h, bool staticData, D3DFORMAT fmt) {
    clContext* context = clContextOf(device);
    if (!context) return D3DERR_INVALIDCALL;
    return create(*context, w, h, staticData, fmt);
}

HRESULT clVector::create(clContext& context, int w, int h, bool staticData, D3DFORMAT fmt) {
    // A vector is created once; a second call would lose the pool entry and the saved target it
    // holds.
    if (context_) return D3DERR_INVALIDCALL;
    // Every element must have an int index: getSize counts them as one.
    const int64_t components = fmt == D3DFMT_A32B32G32R32F ? 4 : 1;
    // The product is taken in 64 bits so it cannot overflow before the test. A four-component
    // vector of 32768 by 16384 has 2^31 elements, one more than INT_MAX, and is refused; with one
    // component it has 2^29 and passes.
    if (w < 1 || h < 1 || (int64_t)w * h * components > INT_MAX) return D3DERR_INVALIDCALL;
    const HRESULT checked = context.check();
    if (FAILED(checked)) return checked;
    context_ = &context;
    contextSerial_ = context.serial();
    // The effect first: a vector that cannot have it takes nothing.
    const HRESULT loaded = loadEffect();
    if (FAILED(loaded)) {
        // Without a context the vector counts as never created, so `create` may be tried again.
        context_ = nullptr;
        return loaded;
    }
    // Remembers the target bound at creation, which later operations bind again after drawing. The
    // call adds a reference that the destructor releases.
    device()->GetRenderTarget(0, &savedTarget);
    width = w;
    height = h;
    format = fmt;
    pingPong = 0;
    // A static vector gets a plain texture, which cannot be bound as a render target. Usage is
    // part of the pool key, so the two kinds never exchange textures.
    usage = staticData ? 0 : D3DUSAGE_RENDERTARGET;
    sizeInfo[0] = (float)w;
    sizeInfo[1] = (float)h;
    // The reciprocals are the size of one texel in texture coordinates: a width of 64 gives
    // 0.015625.
    sizeInfo[2] = 1.0f / (float)w;
    sizeInfo[3] = 1.0f / (float)h;
    // The key is built from width, height, format and usage, so all four must be set before this
    // call.
    poolIndex = pool().get(getKey(), &texture, &surface);
    scratchIndex[0] = scratchIndex[1] = -1;
    scratchTexture[0] = scratchTexture[1] = nullptr;
    scratchSurface[0] = scratchSurface[1] = nullptr;
    // A texture the device refused leaves a vector that every operation refuses.
    if (poolIndex < 0 || !texture) return poolFailure();
    return S_OK;
}

// Picks a shape as near to square as powers of two allow. `k` is the whole part of log2 of the
// count, and an odd `k` gives the spare factor of two to the width: 8 gives k = 3 and a 4 by 2
// vector, 16 gives 4 by 4. A count of 1 or less gives 1 by 1.
HRESULT clVector::createForCount(IDirect3DDevice9* device, int count, bool staticData,
                                 D3DFORMAT fmt) {
    int k = 0;
    for (int c = count; c > 1; c >>= 1) ++k;
    return create(device, 1 << ((k + 1) / 2), 1 << (k / 2), staticData, fmt);
}

HRESULT clVector::loadEffect() { return context_->sharedEffect(clEffectSlot::vector, &effect_); }

// Pairs the address of each handle field with its name in the effect file. The addresses point
// into this object, so it must stay where it is until the handles have been filled in. In the fold
// table, [1][2][0][1] reads as three levels, y only, a later pass, odd size:
// `tReduceAddRest3YOdd`.
void clVector::Effect::names(std::vector<EffectName>* techniques,
                             std::vector<EffectName>* parameters) {
    Effect& e = *this;
    *techniques = {
        {&e.tMultiplyScal, "tMultiplyScal"}, {&e.tVectorAdd, "tVectorAdd"},
        {&e.tVectorMultiply, "tVectorMultiply"}, {&e.tReduceAddFirst, "tReduceAddFirst"},
        {&e.tReduceAddRest, "tReduceAddRest"}, {&e.tReduceAddRestX, "tReduceAddRestX"},
        {&e.tReduceAddRestY, "tReduceAddRestY"}, {&e.tReduceFinal, "tReduceFinal"},
        {&e.tVectorMultiplyMatAllCases, "tVectorMultiplyMatAllCases"},
        {&e.tVectorMultiplyMatAllCases_noadd, "tVectorMultiplyMatAllCases_noadd"},
        {&e.tUnpackVector, "tUnpackVector"}, {&e.tPackVector, "tPackVector"},
        {&e.tReduceAddFirstX, "tReduceAddFirstX"}, {&e.tReduceAddFirstY, "tReduceAddFirstY"},
        {&e.tReduceAddRestOdd, "tReduceAddRestOdd"}, {&e.tReduceAddRestXOdd, "tReduceAddRestXOdd"},
        {&e.tReduceAddRestYOdd, "tReduceAddRestYOdd"},
        // several halvings a pass: [levels - 2][both, x, y][rest, first][plain, odd]
        {&e.tReduceFold[0][0][1][0], "tReduceAddFirst2"},
        {&e.tReduceFold[0][0][1][1], "tReduceAddFirst2Odd"},
        {&e.tReduceFold[0][0][0][0], "tReduceAddRest2"},
        {&e.tReduceFold[0][0][0][1], "tReduceAddRest2Odd"},
        {&e.tReduceFold[0][1][1][0], "tReduceAddFirst2X"},
        {&e.tReduceFold[0][1][1][1], "tReduceAddFirst2XOdd"},
        {&e.tReduceFold[0][1][0][0], "tReduceAddRest2X"},
        {&e.tReduceFold[0][1][0][1], "tReduceAddRest2XOdd"},
        {&e.tReduceFold[0][2][1][0], "tReduceAddFirst2Y"},
        {&e.tReduceFold[0][2][1][1], "tReduceAddFirst2YOdd"},
        {&e.tReduceFold[0][2][0][0], "tReduceAddRest2Y"},
        {&e.tReduceFold[0][2][0][1], "tReduceAddRest2YOdd"},
        {&e.tReduceFold[1][0][1][0], "tReduceAddFirst3"},
        {&e.tReduceFold[1][0][1][1], "tReduceAddFirst3Odd"},
        {&e.tReduceFold[1][0][0][0], "tReduceAddRest3"},
        {&e.tReduceFold[1][0][0][1], "tReduceAddRest3Odd"},
        {&e.tReduceFold[1][1][1][0], "tReduceAddFirst3X"},
        {&e.tReduceFold[1][1][1][1], "tReduceAddFirst3XOdd"},
        {&e.tReduceFold[1][1][0][0], "tReduceAddRest3X"},
        {&e.tReduceFold[1][1][0][1], "tReduceAddRest3XOdd"},
        {&e.tReduceFold[1][2][1][0], "tReduceAddFirst3Y"},
        {&e.tReduceFold[1][2][1][1], "tReduceAddFirst3YOdd"},
        {&e.tReduceFold[1][2][0][0], "tReduceAddRest3Y"},
        {&e.tReduceFold[1][2][0][1], "tReduceAddRest3YOdd"}};
    *parameters = {
        {&e.fMultiply, "fMultiply"}, {&e.fMultiply2, "fMultiply2"}, {&e.f4TexShift, "f4TexShift"},
        {&e.fShift, "fShift"}, {&e.fSize, "fSize"}, {&e.tVector, "tVector"},
        {&e.tVector2, "tVector2"}, {&e.tLastPass, "tLastPass"}, {&e.tLastPass2, "tLastPass2"},
        {&e.tMultiply, "tMultiply"},
        {&e.f4ReduceFold, "f4ReduceFold"}, {&e.f4FoldLevel[0], "f4FoldLevel1"},
        {&e.f4FoldLevel[1], "f4FoldLevel2"}, {&e.f4FoldLevel[2], "f4FoldLevel3"},
        {&e.f4FinalLevel, "f4FinalLevel"}, {&e.f4FinalMode, "f4FinalMode"},
        {&e.f4FinalEnding, "f4FinalEnding"}, {&e.tScalar, "tScalar"}};
}

HRESULT clVector::ready() const {
    // This test comes first because the context pointer is null before a successful `create`.
    if (!created()) return D3DERR_INVALIDCALL;
    return context_->check();
}

// Called when a texture could not be had, so it must never report success, even if the pool has
// recorded no failure.
HRESULT clVector::poolFailure() const {
    HRESULT hr = pool().lastFailure();
    return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
}

clTextureKey clVector::getKey() { return {width, height, format, usage}; }
IDirect3DSurface9* clVector::getSurface() { return surface; }

// The context must match because pool indices and textures mean nothing in another context's pool.
// Usage is not compared; `share`, which needs it equal, tests it itself.
bool clVector::sameShape(const clVector* other) const {
    return other && other->texture && other->context_ == context_ && other->width == width &&
           other->height == height && other->format == format;
}

// ============================================================ write protocol

clWriteTarget clVector::writeTarget() {
    // The result refers to this vector's own fields, so it must not outlive the vector. Because
    // the fresh target is kept in scratch slot 0, `beginTarget` and `endTarget` can each build
    // their own object and still work on the same target.
    return {pool(),          poolIndex,         texture,          surface, savedTarget,
            scratchIndex[0], scratchTexture[0], scratchSurface[0]};
}

// Brings `poolIndex` up to date after a write. A write to an unshared entry swaps textures within
// it and nothing changes here. A vector that shared entry 3 and wrote scratch entry 7 now has the
// texture of entry 7, while the write target held only a copy of the index, so the entry is found
// again by its texture.
HRESULT clVector::followWrite(HRESULT written) {
    if (SUCCEEDED(written) && poolIndex >= 0 && pool().renderTargets[poolIndex].texture != texture)
        poolIndex = pool().entryOf(texture);
    return written;
}

// Each successful call must be followed by `endTarget`, which adopts the fresh target or gives it
// back.
HRESULT clVector::beginTarget() {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    return writeTarget().begin(getKey());
}

HRESULT clVector::endTarget(HRESULT drawn) {
    // Tests only that the vector exists, not the state of the device: a target taken by
    // `beginTarget` has to be settled even if the device has failed since.
    if (!created()) return FAILED(drawn) ? drawn : D3DERR_INVALIDCALL;
    return followWrite(writeTarget().end(drawn));
}

HRESULT clVector::writePass(D3DXHANDLE technique, UINT pass) {
    // Checked here as well as in the overloads below, because `effect_` is read before they run.
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    return writePass(effect_->effect, technique, pass);
}

HRESULT clVector::writePass(ID3DXEffect* passEffect, D3DXHANDLE technique, UINT pass) {
    // Needed before `context_->quad()` is evaluated for the call.
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    return writePass(passEffect, technique, pass, context_->quad());
}

HRESULT clVector::writePass(ID3DXEffect* passEffect, D3DXHANDLE technique, UINT pass,
                            const clGeometry& geometry) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    // All single-output passes end here, so the pool index is corrected in one place.
    return followWrite(writeTarget().write(getKey(), passEffect, technique, pass, geometry));
}

HRESULT clVector::writePassWith(clVector* second, ID3DXEffect* passEffect, D3DXHANDLE technique,
                                UINT pass) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    // Each vector writes through its own scratch slot 0, so passing the same vector twice would
    // put both outputs in one slot.
    if (!sameShape(second) || second == this) return D3DERR_INVALIDCALL;
    const HRESULT hr = clWriteTwoTargets(writeTarget(), second->writeTarget(), getKey(), passEffect,
                                         technique, pass, context_->quad());
    // The result is not lost by being ignored: `followWrite` returns the value it was given, and
    // the next line returns the same one.
    second->followWrite(hr);
    return followWrite(hr);
}

// ============================================================ shared textures

HRESULT clVector::share(clVector* source) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    // Usage must agree because this vector will later ask for scratch targets with its own key,
    // and adoption demands that the keys of both entries are equal.
    if (!sameShape(source) || source == this || usage != source->usage) return D3DERR_INVALIDCALL;
    if (source->poolIndex == poolIndex) return S_OK;  // sharing already
    // Sharing is the step that can fail, so it comes before the release; on failure this vector
    // still has its own entry and values.
    if (!pool().share(source->poolIndex)) return D3DERR_INVALIDCALL;
    pool().release(poolIndex);
    poolIndex = source->poolIndex;
    texture = source->texture;
    surface = source->surface;
    return S_OK;
}

// Must run before anything that writes straight into `surface`, since the other owners of a shared
// texture would see the change. A sharing vector moves to an entry of its own, whose contents are
// whatever the texture last held. The old values are not copied, so callers have to overwrite the
// whole vector.
HRESULT clVector::prepareWriteInPlace() {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!pool().shared(poolIndex)) return S_OK;
    IDirect3DTexture9* ownTexture;
    IDirect3DSurface9* ownSurface;
    // The new entry is taken before the old one is let go, so a refusal leaves the vector sharing
    // as before.
    const int own = pool().get(getKey(), &ownTexture, &ownSurface);
    if (own < 0) return poolFailure();
    pool().release(poolIndex);  // the others keep the shared texture
    poolIndex = own;
    texture = ownTexture;
    surface = ownSurface;
    return S_OK;
}

// ============================================================ whole-vector operations

HRESULT clVector::clear() {
    if (HRESULT hr = prepareWriteInPlace(); FAILED(hr)) return hr;
    HRESULT hr = device()->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;  // a plain texture: nothing is cleared
    hr = device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // The saved target is bound again even when the clear failed, and the clear's own failure is
    // the one reported first.
    const HRESULT restored = device()->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}

// Copies on the graphics processor by drawing the source multiplied by 1.
HRESULT clVector::assign(const clVector* source) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    // A pass must not read the texture it is drawing into, so copying a vector to itself is
    // refused.
    if (!sameShape(source) || source == this) return D3DERR_INVALIDCALL;
    // This also covers a source that shares this vector's entry: afterwards the two have different
    // textures, and the source still holds the values to copy.
    if (HRESULT hr = prepareWriteInPlace(); FAILED(hr)) return hr;
    HRESULT hr = device()->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;
    const Effect& e = *effect_;
    e.effect->SetFloat(e.fMultiply, 1.0f);
    e.effect->SetTexture(e.tVector, source->texture);
    // Drawn straight into the vector: a pass that cannot run draws nothing.
    hr = clRunPass(e.effect, e.tMultiplyScal, 0, context_->quad());
    const HRESULT restored = device()->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}

HRESULT clVector::writeFromSurface(IDirect3DSurface9* staging) {
    if (HRESULT hr = prepareWriteInPlace(); FAILED(hr)) return hr;
    // The null rectangle and point mean the whole surface. UpdateSurface copies from system memory
    // without binding a target, so it also serves static vectors, which cannot be drawn into.
    return device()->UpdateSurface(staging, nullptr, surface, nullptr);
}

// A shared texture needs no separation here because it is only read. Direct3D accepts only a
// render target as the source, so a static vector cannot be read back this way.
HRESULT clVector::readToSurface(IDirect3DSurface9* staging) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    return device()->GetRenderTargetData(surface, staging);
}

// `values` must hold `getSize()` floats, counting every component of a four-component format.
HRESULT clVector::setData(const float* values) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!values) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = pool().getStaging(getKey(), &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    D3DLOCKED_RECT locked;
    HRESULT hr = staging->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        std::memcpy(locked.pBits, values, (size_t)getSize() * sizeof(float));
        // The staging surface must be unlocked before the upload, because Direct3D refuses to copy
        // from a locked one.
        staging->UnlockRect(0);
        hr = writeFromSurface(stagingSurface);
    }
    // Reached whether or not the lock and upload worked, so the staging entry is free again for
    // the next transfer.
    pool().releaseStaging(index);
    return hr;
}

// The reverse path of `setData`: the values go to a staging texture first, because a default-pool
// render target cannot be locked directly. `values` is written only after both the transfer and
// the lock have succeeded, so a failure leaves the caller's buffer as it was.
HRESULT clVector::getData(float* values) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!values) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = pool().getStaging(getKey(), &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    HRESULT hr = readToSurface(stagingSurface);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(hr)) hr = staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        std::memcpy(values, locked.pBits, (size_t)getSize() * sizeof(float));
        staging->UnlockRect(0);
    }
    pool().releaseStaging(index);
    return hr;
}

}  // namespace ondivex
