// GPU scalars: creation and the shared effect, the operation pass, values.
#include "cl_float.h"

#include <cstdio>
#include <cstring>

clFloat::Effect clFloat::effect;
IDirect3DVertexBuffer9* clFloat::pointBuffer = nullptr;
int clFloat::instanceCount = 0;

namespace {
const clTextureKey kScalarKey{1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
const clTextureKey kStagingKey{1, 1, D3DFMT_R32F, 0};

// Why the pool could not provide a texture.
HRESULT poolFailure() {
    HRESULT hr = clPool->lastFailure();
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
}
}  // namespace

clFloat::clFloat(IDirect3DDevice9* device) { create(device); }

clFloat::~clFloat() {
    if (counted_) {
        clReleaseEffect(&effect.effect, &instanceCount);
        if (instanceCount == 0 && pointBuffer) {
            pointBuffer->Release();
            pointBuffer = nullptr;
        }
    }
    // A scalar that outlives the pool it took its entry from gives nothing back.
    if (clTexturePool* pool = poolIndex >= 0 ? clPoolWithSerial(poolSerial_) : nullptr)
        pool->release(poolIndex);
    if (savedTarget) savedTarget->Release();
    savedTarget = nullptr;
}

HRESULT clFloat::create(IDirect3DDevice9* device) {
    if (!device || !clPool || texture) return D3DERR_INVALIDCALL;
    HRESULT made = S_OK;
    if (!counted_) {
        // The effect first: a scalar that cannot have it takes nothing.
        const HRESULT loaded = loadEffect();
        if (FAILED(loaded)) return loaded;
        clDevice = device;
        device->GetRenderTarget(0, &savedTarget);
        pendingIndex = -1;
        if (!pointBuffer) {
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            void* data = nullptr;
            made = device->CreateVertexBuffer(sizeof origin, D3DUSAGE_WRITEONLY, D3DFVF_XYZ,
                                              D3DPOOL_DEFAULT, &pointBuffer, nullptr);
            if (SUCCEEDED(made)) made = pointBuffer->Lock(0, 0, &data, 0);
            if (SUCCEEDED(made)) {
                std::memcpy(data, origin, sizeof origin);
                pointBuffer->Unlock();
            }
        }
        counted_ = true;
    }
    // A scalar whose texture the device refused tries again on the next create.
    poolIndex = clPool->get(kScalarKey, &texture, &surface);
    poolSerial_ = clPool->serial();
    return texture ? made : poolFailure();
}

HRESULT clFloat::loadEffect() {
    Effect& e = effect;
    return clAcquireEffect(&e.effect, &instanceCount, L"clFloat.fx",
                    {{&e.tMulClFloat, "tMulClFloat"}, {&e.tAddClFloat, "tAddClFloat"},
                     {&e.tDivClFloat, "tDivClFloat"}, {&e.tDivZClFloat, "tDivZClFloat"},
                     {&e.tInvert, "tInvert"}, {&e.tAddScalar, "tAddScalar"},
                     {&e.tMultilyScalar, "tMultilyScalar"}},
                    {{&e.fScalar, "fScalar"}, {&e.tFloatA, "tFloatA"}, {&e.tFloatB, "tFloatB"}});
}

// ============================================================ the operation pass

clWriteTarget clFloat::writeTarget() {
    return {poolIndex, texture, surface, savedTarget, pendingIndex, pendingTexture, pendingSurface};
}

HRESULT clFloat::beginTarget() { return writeTarget().begin(kScalarKey); }

HRESULT clFloat::endTarget(HRESULT drawn) { return writeTarget().end(drawn); }

HRESULT clFloat::runPass(D3DXHANDLE technique, float x, float y, const clFloat* other,
                         clFloat* dst) {
    if (!texture || !dst || !dst->texture || (other && !other->texture) || !pointBuffer)
        return D3DERR_INVALIDCALL;
    ID3DXEffect* e = effect.effect;
    D3DXVECTOR4 weights{x, y, 0.0f, 0.0f};
    e->SetVector(effect.fScalar, &weights);
    e->SetTexture(effect.tFloatA, texture);
    if (other) e->SetTexture(effect.tFloatB, other->texture);
    const clGeometry point{D3DPT_POINTLIST, 1, pointBuffer, nullptr, 12, D3DFVF_XYZ};
    return dst->writeTarget().write(kScalarKey, e, technique, 0, point);
}

// ============================================================ values

HRESULT clFloat::setValue(float value) {
    if (!texture) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = clPool->getStaging(kStagingKey, &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    D3DLOCKED_RECT locked;
    HRESULT hr = staging->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        *(float*)locked.pBits = value;
        staging->UnlockRect(0);
        hr = clDevice->UpdateTexture(staging, texture);
    }
    clPool->releaseStaging(index);
    return hr;
}

HRESULT clFloat::readValue(float* out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = 0.0f;
    if (!surface) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = clPool->getStaging(kStagingKey, &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    HRESULT hr = clDevice->GetRenderTargetData(surface, stagingSurface);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(hr)) hr = staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        *out = *(const float*)locked.pBits;
        staging->UnlockRect(0);
    }
    clPool->releaseStaging(index);
    return hr;
}

float clFloat::getValue() {
    float value = 0.0f;
    readValue(&value);
    return value;
}

char* clFloat::toString() {
    float value = 0.0f;
    readValue(&value);
    char* text = new char[20];
    std::snprintf(text, 20, "%g", (double)value);
    return text;
}

// ============================================================ arithmetic

HRESULT clFloat::addScalar(float s, clFloat* dst) { return runPass(effect.tAddScalar, s, 0, nullptr, dst); }
HRESULT clFloat::add(clFloat* other, clFloat* dst, float a, float b) {
    if (!other) return D3DERR_INVALIDCALL;
    return runPass(effect.tAddClFloat, a, b, other, dst);
}
HRESULT clFloat::addScalar(float s) { return addScalar(s, this); }
HRESULT clFloat::add(clFloat* other, float a, float b) { return add(other, this, a, b); }
HRESULT clFloat::multiplyScalar(float s, clFloat* dst) {
    return runPass(effect.tMultilyScalar, s, 0, nullptr, dst);
}
HRESULT clFloat::multiply(clFloat* other, clFloat* dst, float a) {
    if (!other) return D3DERR_INVALIDCALL;
    return runPass(effect.tMulClFloat, a, 0, other, dst);
}
HRESULT clFloat::multiplyScalar(float s) { return multiplyScalar(s, this); }
HRESULT clFloat::multiply(clFloat* other, float a) { return multiply(other, this, a); }
HRESULT clFloat::subtractScaledFrom(float s, clFloat* other) { return add(other, this, -s, 1.0f); }
HRESULT clFloat::subtract(clFloat* other, clFloat* dst, float a, float b) {
    return add(other, dst, a, -b);
}
HRESULT clFloat::subtractScalar(float s) { return addScalar(-s, this); }
HRESULT clFloat::subtract(clFloat* other, float a, float b) { return add(other, this, a, -b); }
HRESULT clFloat::multiplyOverScalar(float s, clFloat* other) {
    return multiply(other, this, 1.0f / s);
}
HRESULT clFloat::divide(clFloat* other, clFloat* dst, float a, float b) {
    if (!other) return D3DERR_INVALIDCALL;
    return runPass(effect.tDivClFloat, a, b, other, dst);
}
HRESULT clFloat::divideScalar(float s) { return multiplyScalar(1.0f / s, this); }
HRESULT clFloat::divide(clFloat* other, float a, float b) { return divide(other, this, a, b); }
HRESULT clFloat::invert(clFloat* dst, float a, float b) {
    return runPass(effect.tInvert, a, b, nullptr, dst);
}
HRESULT clFloat::invert(float a, float b) { return invert(this, a, b); }
HRESULT clFloat::divideSafe(clFloat* other, clFloat* dst, float a, float b) {
    if (!other) return D3DERR_INVALIDCALL;
    return runPass(effect.tDivZClFloat, a, b, other, dst);
}
