// GPU scalars: creation and the shared effect, the operation pass, values.
#include "cl_float.h"

#include <cstdio>
#include <cstring>

namespace ondivex {

namespace {
// Both keys share size and format because the copies between them, UpdateTexture one way and
// GetRenderTargetData the other, convert nothing. They differ in usage: a render target texture
// cannot be locked, so the processor reaches the value through the staging one.
const clTextureKey kScalarKey{1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
const clTextureKey kStagingKey{1, 1, D3DFMT_R32F, 0};
}  // namespace

// The constructors cannot return create's result: a scalar that could not
// be created holds no texture, and every operation on it fails.
clFloat::clFloat(IDirect3DDevice9* device) { (void)create(device); }

clFloat::clFloat(clContext& context) { (void)create(context); }

clFloat::~clFloat() {
    // A scalar that outlives its context, or is deleted on another thread,
    // gives nothing back: the pool releases everything when the context goes.
    const bool live = clContext::isLive(context_, contextSerial_);
    // Liveness is tested first, since context_ may point to a context already destroyed and must
    // not be followed then. The serial tells it from a newer context at the same address.
    const bool owner = live && context_->onOwnThread();
    if (owner && poolIndex >= 0) context_->pool().release(poolIndex);
    // This reference is the scalar's own, not the pool's, so it is given back even when the
    // context has gone.
    if (savedTarget && (owner || !live)) savedTarget->Release();
    savedTarget = nullptr;
}

// Called when the pool handed out nothing. If the pool recorded no failure the result is
// E_OUTOFMEMORY, so a caller never reports success without a texture.
HRESULT clFloat::poolFailure() const {
    HRESULT hr = context_->pool().lastFailure();
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
}

HRESULT clFloat::create(IDirect3DDevice9* device) {
    if (context_) return create(*context_);  // tries the texture again
    clContext* context = clContextOf(device);
    if (!context) return D3DERR_INVALIDCALL;
    return create(*context);
}

HRESULT clFloat::create(clContext& context) {
    // A scalar that has its texture is not created twice, and one bound to a context stays with
    // it, even while it still lacks a texture.
    if (texture || (context_ && context_ != &context)) return D3DERR_INVALIDCALL;
    const HRESULT checked = context.check();
    if (FAILED(checked)) return checked;
    // Runs once per scalar. A retry after a refused texture skips it, which keeps GetRenderTarget
    // from adding a second reference to savedTarget.
    if (!context_) {
        context_ = &context;
        contextSerial_ = context.serial();
        // The effect first: a scalar that cannot have it takes nothing.
        const HRESULT loaded = loadEffect();
        if (FAILED(loaded)) {
            // Unbinding lets a later create start over, on this context or another.
            context_ = nullptr;
            return loaded;
        }
        context.device()->GetRenderTarget(0, &savedTarget);
        pendingIndex = -1;
    }
    // A scalar whose texture the device refused tries again on the next create.
    poolIndex = context.pool().get(kScalarKey, &texture, &surface);
    return texture ? S_OK : poolFailure();
}

HRESULT clFloat::loadEffect() { return context_->sharedEffect(clEffectSlot::scalar, &effect_); }

void clFloat::Effect::names(std::vector<EffectName>* techniques,
                            std::vector<EffectName>* parameters) {
    // Each entry pairs a name with the address of a handle inside this object, so the loader fills
    // the handles in place and the object must not move while it does.
    Effect& e = *this;
    *techniques = {{&e.tMulClFloat, "tMulClFloat"}, {&e.tAddClFloat, "tAddClFloat"},
                   {&e.tDivClFloat, "tDivClFloat"}, {&e.tDivZClFloat, "tDivZClFloat"},
                   {&e.tInvert, "tInvert"},         {&e.tAddScalar, "tAddScalar"},
                   {&e.tMultilyScalar, "tMultilyScalar"}};
    *parameters = {{&e.fScalar, "fScalar"}, {&e.tFloatA, "tFloatA"}, {&e.tFloatB, "tFloatB"}};
}

HRESULT clFloat::ready() const {
    // The texture is tested before the context: a scalar that was never created has neither, and
    // context_ would be null in the next line.
    if (!texture) return D3DERR_INVALIDCALL;
    return context_->check();
}

bool clFloat::onContext(const clFloat* other) const {
    return other && other->texture && other->context_ == context_;
}

// ============================================================ the operation pass

clWriteTarget clFloat::writeTarget() {
    // The write protocol works on the scalar's own members, so what begin stores is still there
    // when endTarget builds a second view, and an adopted texture becomes the scalar's value. The
    // order is owner entry, saved target, then pending entry.
    return {context_->pool(), poolIndex,      texture,        surface,
            savedTarget,      pendingIndex,   pendingTexture, pendingSurface};
}

HRESULT clFloat::beginTarget() {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    // A target still pending from an earlier begin goes back to the pool first, so two begins
    // without an end hold one entry.
    return writeTarget().begin(kScalarKey);
}

HRESULT clFloat::endTarget(HRESULT drawn) {
    if (!texture) return FAILED(drawn) ? drawn : D3DERR_INVALIDCALL;
    return writeTarget().end(drawn);
}

// The result is drawn into a fresh target while A and B are still read from their present
// textures, and dst takes it over only after the draw succeeded. That is why dst may be A or B.
// With A = 5, B = 4, x = 2 and y = 3, tAddClFloat leaves 2·5 + 3·4 = 22 in dst.
HRESULT clFloat::runPass(D3DXHANDLE Effect::*technique, float x, float y, const clFloat* other,
                         clFloat* dst) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    // Handles, textures and pool entries are valid within one context only, so operands are
    // checked before any parameter is set.
    if (!onContext(dst) || (other && !onContext(other))) return D3DERR_INVALIDCALL;
    const Effect& h = *effect_;
    ID3DXEffect* e = h.effect;
    D3DXVECTOR4 weights{x, y, 0.0f, 0.0f};
    // Parameters are set before the pass begins; a change made inside a begun pass would need
    // CommitChanges to reach the device.
    e->SetVector(h.fScalar, &weights);
    e->SetTexture(h.tFloatA, texture);
    if (other) e->SetTexture(h.tFloatB, other->texture);
    return dst->writeTarget().write(kScalarKey, e, h.*technique, 0, context_->point());
}

// ============================================================ values

HRESULT clFloat::setValue(float value) {
    // Unlike arithmetic, this overwrites the current texture in place and draws nothing, so no
    // entry changes hands.
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    clTexturePool& pool = context_->pool();
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = pool.getStaging(kStagingKey, &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    D3DLOCKED_RECT locked;
    HRESULT hr = staging->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        *(float*)locked.pBits = value;
        // The copy needs the staging texture unlocked.
        staging->UnlockRect(0);
        hr = context_->device()->UpdateTexture(staging, texture);
    }
    // Reached whether or not the lock and copy worked, so the staging entry is returned either
    // way.
    pool.releaseStaging(index);
    return hr;
}

HRESULT clFloat::readValue(float* out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = 0.0f;
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    clTexturePool& pool = context_->pool();
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = pool.getStaging(kStagingKey, &staging, &stagingSurface);
    if (index < 0) return poolFailure();
    // Reading back makes the processor wait for the device to finish the draws behind this value,
    // so it is costly inside a solver loop.
    HRESULT hr = context_->device()->GetRenderTargetData(surface, stagingSurface);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(hr)) hr = staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        *out = *(const float*)locked.pBits;
        staging->UnlockRect(0);
    }
    pool.releaseStaging(index);
    return hr;
}

// getValue and toString give 0 for a value that cannot be read: readValue
// has set it so.
float clFloat::getValue() {
    float value = 0.0f;
    (void)readValue(&value);
    return value;
}

char* clFloat::toString() {
    float value = 0.0f;
    (void)readValue(&value);
    char* text = new char[20];
    // With six significant digits the longest texts, such as -1.17549e-38, take 12 characters and
    // a terminator, so 20 are enough.
    std::snprintf(text, 20, "%g", (double)value);
    return text;
}

// ============================================================ arithmetic

HRESULT clFloat::addScalar(float s, clFloat* dst) {
    return runPass(&Effect::tAddScalar, s, 0, nullptr, dst);
}
HRESULT clFloat::add(clFloat* other, clFloat* dst, float a, float b) {
    // Null is refused here because runPass takes it to mean an operation without B.
    if (!other) return D3DERR_INVALIDCALL;
    return runPass(&Effect::tAddClFloat, a, b, other, dst);
}
HRESULT clFloat::addScalar(float s) { return addScalar(s, this); }
HRESULT clFloat::add(clFloat* other, float a, float b) { return add(other, this, a, b); }
HRESULT clFloat::multiplyScalar(float s, clFloat* dst) {
    return runPass(&Effect::tMultilyScalar, s, 0, nullptr, dst);
}
HRESULT clFloat::multiply(clFloat* other, clFloat* dst, float a) {
    if (!other) return D3DERR_INVALIDCALL;
    return runPass(&Effect::tMulClFloat, a, 0, other, dst);
}
HRESULT clFloat::multiplyScalar(float s) { return multiplyScalar(s, this); }
HRESULT clFloat::multiply(clFloat* other, float a) { return multiply(other, this, a); }
// With this = 2, B = 10 and s = 3 the pass computes -3·2 + 1·10 = 4.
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
    return runPass(&Effect::tDivClFloat, a, b, other, dst);
}
// The reciprocal is rounded before the multiplication, so for s = 3 the last bit can differ from a
// true division.
HRESULT clFloat::divideScalar(float s) { return multiplyScalar(1.0f / s, this); }
HRESULT clFloat::divide(clFloat* other, float a, float b) { return divide(other, this, a, b); }
// Here a scales the divisor and b is the numerator: A = 4, a = 2, b = 8 gives 8 / (2·4) = 1.
HRESULT clFloat::invert(clFloat* dst, float a, float b) {
    return runPass(&Effect::tInvert, a, b, nullptr, dst);
}
HRESULT clFloat::invert(float a, float b) { return invert(this, a, b); }
HRESULT clFloat::divideSafe(clFloat* other, clFloat* dst, float a, float b) {
    if (!other) return D3DERR_INVALIDCALL;
    // The zero case is left to the technique, as testing B here would need a readback.
    return runPass(&Effect::tDivZClFloat, a, b, other, dst);
}

}  // namespace ondivex
