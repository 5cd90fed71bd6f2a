/*
 * Keeps a single float in a 1x1 R32F render-target texture and does arithmetic on it by drawing
 * one point with a technique of clFloat.fx. The arithmetic methods all end in operate, which draws
 * into a second pooled target and swaps it into the destination only on success. The effect and
 * the vertex buffer are shared by the instances and live as long as instanceCount is above zero.
 * clPool must exist before create is called, since every texture comes from it.
 */
#include "cl_float.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/effect_loading.h"

clFloat::Effect clFloat::effect;
IDirect3DVertexBuffer9* clFloat::pointBuffer = nullptr;
int clFloat::instanceCount = 0;

namespace {
// The scalar key asks for a texture the GPU can draw into; the staging key, without render-target
// usage, is for the copies the CPU locks.
const clTextureKey kScalarKey{1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
const clTextureKey kStagingKey{1, 1, D3DFMT_R32F, 0};
}  // namespace

clFloat::clFloat(IDirect3DDevice9* device) { create(device); }

clFloat::~clFloat() {
    // Only an instance that create has counted may lower the count; the last one frees the shared
    // effect and buffer, and the next create loads them again.
    if (counted_ && --instanceCount == 0) {
        if (effect.effect) effect.effect->Release();
        if (pointBuffer) pointBuffer->Release();
        effect.effect = nullptr;
        pointBuffer = nullptr;
    }
    if (poolIndex >= 0 && clPool) clPool->giveBack(poolIndex, texture, surface);
    if (savedTarget) savedTarget->Release();
    savedTarget = nullptr;
}

HRESULT clFloat::create(IDirect3DDevice9* device) {
    // The counted_ test refuses a second create, which would count this instance twice and
    // overwrite the texture and target it holds.
    if (!device || !clPool || counted_) return D3DERR_INVALIDCALL;
    clDevice = device;
    // GetRenderTarget adds a reference, which the destructor releases. operate binds this target
    // again after drawing into this instance.
    device->GetRenderTarget(0, &savedTarget);
    texture = nullptr;
    surface = nullptr;
    pendingIndex = -1;
    poolIndex = clPool->get(kScalarKey, &texture, &surface);
    // Must run before the count is raised: loadEffect and the buffer creation below both act only
    // while instanceCount is still 0.
    loadEffect();
    if (instanceCount < 1) {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        void* data = nullptr;
        if (SUCCEEDED(device->CreateVertexBuffer(sizeof origin, D3DUSAGE_WRITEONLY, D3DFVF_XYZ,
                                                 D3DPOOL_DEFAULT, &pointBuffer, nullptr)) &&
            SUCCEEDED(pointBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, origin, sizeof origin);
            pointBuffer->Unlock();
        }
    }
    // Counted even when the pool gave no texture, so that the destructor still releases the shared
    // objects.
    ++instanceCount;
    counted_ = true;
    if (!texture) {
        HRESULT hr = clPool->lastFailure();
        return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    }
    return S_OK;
}

void clFloat::loadEffect() {
    if (instanceCount >= 1) return;
    // Failure to load the effect ends the whole program, so code after this point can rely on
    // effect.effect.
    if (FAILED(loadEffectFile(L"clFloat.fx", &effect.effect, clDevice, L"shader/", 0,
                              effectMacros)))
        std::exit(-1);
    ID3DXEffect* e = effect.effect;
    effect.fScalar = e->GetParameterByName(nullptr, "fScalar");
    effect.tFloatA = e->GetParameterByName(nullptr, "tFloatA");
    effect.tFloatB = e->GetParameterByName(nullptr, "tFloatB");
    effect.tMulClFloat = e->GetTechniqueByName("tMulClFloat");
    effect.tAddClFloat = e->GetTechniqueByName("tAddClFloat");
    effect.tDivClFloat = e->GetTechniqueByName("tDivClFloat");
    effect.tDivZClFloat = e->GetTechniqueByName("tDivZClFloat");
    effect.tInvert = e->GetTechniqueByName("tInvert");
    effect.tAddScalar = e->GetTechniqueByName("tAddScalar");
    effect.tMultilyScalar = e->GetTechniqueByName("tMultilyScalar");
}

// ============================================================ the operation pass

HRESULT clFloat::beginTarget() {
    // The new target is kept apart from texture, which stays readable during the draw. That lets
    // an operation use the same instance as source and destination.
    pendingIndex = clPool->get(kScalarKey, &pendingTexture, &pendingSurface);
    if (pendingIndex < 0) return E_OUTOFMEMORY;
    return clDevice->SetRenderTarget(0, pendingSurface);
}

void clFloat::commitTarget() {
    // The old pair goes back under the index of the new one, while poolIndex keeps its value from
    // create; the destructor returns whichever pair is held then under poolIndex.
    clPool->giveBack(pendingIndex, texture, surface);
    texture = pendingTexture;
    surface = pendingSurface;
    pendingIndex = -1;
    pendingTexture = nullptr;
    pendingSurface = nullptr;
}

void clFloat::drawPoint() {
    ID3DXEffect* e = effect.effect;
    e->Begin(&clPassCount, 0);
    e->BeginPass(0);
    // The stride of 12 bytes is one vertex of three floats, matching D3DFVF_XYZ.
    clDevice->SetStreamSource(0, pointBuffer, 0, 12);
    clDevice->SetFVF(D3DFVF_XYZ);
    clDevice->DrawPrimitive(D3DPT_POINTLIST, 0, 1);
    e->EndPass();
    e->End();
}

// Runs one technique with this value as tFloatA, the optional other as tFloatB and x, y in
// fScalar. For example, add(other, dst, 2, 3) arrives here with fScalar = (2, 3, 0, 0). On failure
// dst keeps its previous texture.
HRESULT clFloat::operate(D3DXHANDLE technique, float x, float y, clFloat* other, clFloat* dst) {
    if (!texture || !dst || !dst->texture || (other && !other->texture) || !pointBuffer)
        return D3DERR_INVALIDCALL;
    HRESULT hr = dst->beginTarget();
    if (FAILED(hr)) {
        // The index is valid here when the pool supplied a target but binding it failed; it must
        // then be released.
        if (dst->pendingIndex >= 0) clPool->release(dst->pendingIndex);
        dst->pendingIndex = -1;
        return hr;  // nothing is drawn into another target
    }
    ID3DXEffect* e = effect.effect;
    D3DXVECTOR4 weights{x, y, 0.0f, 0.0f};
    e->SetVector(effect.fScalar, &weights);
    e->SetTexture(effect.tFloatA, texture);
    if (other) e->SetTexture(effect.tFloatB, other->texture);
    e->SetTechnique(technique);
    drawPoint();
    // Binds the target that was current when dst was created, not the one bound just before this
    // call.
    hr = clDevice->SetRenderTarget(0, dst->savedTarget);
    if (FAILED(hr)) {
        clPool->release(dst->pendingIndex);  // the result is discarded
        dst->pendingIndex = -1;
        return hr;
    }
    dst->commitTarget();
    return S_OK;
}

// ============================================================ values

HRESULT clFloat::setValue(float value) {
    if (!texture) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = clPool->getStaging(kStagingKey, &staging, &stagingSurface);
    if (index < 0) return E_OUTOFMEMORY;
    D3DLOCKED_RECT locked;
    HRESULT hr = staging->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        *(float*)locked.pBits = value;
        staging->UnlockRect(0);
        // UpdateTexture needs the staging texture unlocked, hence the order. The staging slot is
        // released below whether or not the copy worked.
        hr = clDevice->UpdateTexture(staging, texture);
    }
    clPool->releaseStaging(index);
    return hr;
}

HRESULT clFloat::readValue(float* out) {
    if (!texture || !out) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = clPool->getStaging(kStagingKey, &staging, &stagingSurface);
    if (index < 0) return E_OUTOFMEMORY;
    // Copies the GPU's result to memory the CPU can lock, which makes the caller wait for pending
    // drawing. On any failure out is left untouched.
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
    // A failed read returns this 0, which looks the same as a stored zero; call readValue to tell
    // them apart.
    float value = 0.0f;
    readValue(&value);
    return value;
}

char* clFloat::toString() {
    float value = 0.0f;
    readValue(&value);
    // The caller owns the array and must free it with delete[]. %g prints at most six significant
    // digits, so even -1.17549e-38 fits in 20 characters.
    char* text = new char[20];
    std::snprintf(text, 20, "%g", (double)value);
    return text;
}

// ============================================================ arithmetic

HRESULT clFloat::addScalar(float s, clFloat* dst) { return operate(effect.tAddScalar, s, 0, nullptr, dst); }
HRESULT clFloat::add(clFloat* other, clFloat* dst, float a, float b) {
    // operate takes a null other to mean a one-operand technique, so the two-operand methods must
    // reject null themselves.
    if (!other) return D3DERR_INVALIDCALL;
    return operate(effect.tAddClFloat, a, b, other, dst);
}
HRESULT clFloat::addScalar(float s) { return addScalar(s, this); }
HRESULT clFloat::add(clFloat* other, float a, float b) { return add(other, this, a, b); }
HRESULT clFloat::multiplyScalar(float s, clFloat* dst) {
    return operate(effect.tMultilyScalar, s, 0, nullptr, dst);
}
HRESULT clFloat::multiply(clFloat* other, clFloat* dst, float a) {
    if (!other) return D3DERR_INVALIDCALL;
    return operate(effect.tMulClFloat, a, 0, other, dst);
}
HRESULT clFloat::multiplyScalar(float s) { return multiplyScalar(s, this); }
HRESULT clFloat::multiply(clFloat* other, float a) { return multiply(other, this, a); }
// Reuses add with this value as first operand: s = 2 gives the weights -2 and 1.
HRESULT clFloat::subtractScaledFrom(float s, clFloat* other) { return add(other, this, -s, 1.0f); }
HRESULT clFloat::subtract(clFloat* other, clFloat* dst, float a, float b) {
    // Subtraction is add with the second weight negated: a = 1, b = 1 is passed on as 1, -1.
    return add(other, dst, a, -b);
}
HRESULT clFloat::subtractScalar(float s) { return addScalar(-s, this); }
HRESULT clFloat::subtract(clFloat* other, float a, float b) { return add(other, this, a, -b); }
HRESULT clFloat::multiplyOverScalar(float s, clFloat* other) {
    return multiply(other, this, 1.0f / s);
}
HRESULT clFloat::divide(clFloat* other, clFloat* dst, float a, float b) {
    if (!other) return D3DERR_INVALIDCALL;
    return operate(effect.tDivClFloat, a, b, other, dst);
}
// Multiplies by the reciprocal, so s = 4 becomes a factor of 0.25 and no technique of its own is
// needed.
HRESULT clFloat::divideScalar(float s) { return multiplyScalar(1.0f / s, this); }
HRESULT clFloat::divide(clFloat* other, float a, float b) { return divide(other, this, a, b); }
HRESULT clFloat::invert(clFloat* dst, float a, float b) {
    return operate(effect.tInvert, a, b, nullptr, dst);
}
HRESULT clFloat::invert(float a, float b) { return invert(this, a, b); }
HRESULT clFloat::divideSafe(clFloat* other, clFloat* dst, float a, float b) {
    if (!other) return D3DERR_INVALIDCALL;
    // Differs from divide only in the technique it selects; operands and weights are passed alike.
    return operate(effect.tDivZClFloat, a, b, other, dst);
}
