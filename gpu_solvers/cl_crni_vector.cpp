/*
 * Renders the right-hand side of an implicit wave step from two time levels. setParameters stores
 * the constants and derives the coupling preFactor, setVelocity derives it again from the stored
 * values, and computeRHS hands it to the effect with the damping terms. The effect is shared by
 * the class through a user count that loadEffect raises and the destructor lowers.
 */
#include "cl_crni_vector.h"

#include "cl_stencil_matrix.h"

clCrNiVector::Effect clCrNiVector::rhsEffect;
int clCrNiVector::rhsInstanceCount = 0;

clCrNiVector::clCrNiVector(IDirect3DDevice9* device, int w, int h, bool staticData) {
    // Created here rather than by the base constructor, so that creation
    // loads this class's effect too.
    create(device, w, h, staticData, D3DFMT_R32F);
}

clCrNiVector::~clCrNiVector() {
    if (countedRhs_) clReleaseEffect(&rhsEffect.effect, &rhsInstanceCount);
}

HRESULT clCrNiVector::loadEffect() {
    HRESULT hr = clVector::loadEffect();
    // countedRhs_ keeps a repeated call from counting this object twice and tells the destructor
    // whether there is a use to give back.
    if (FAILED(hr) || countedRhs_) return hr;
    Effect& e = rhsEffect;
    hr = clAcquireEffect(&e.effect, &rhsInstanceCount, L"clCrNiVector.fx",
                         {{&e.tCompRHS, "tCompRHS"}},
                         {{&e.f4Shift, "f4Shift"}, {&e.fPreFac, "fPreFac"},
                          {&e.f4Damping, "f4Damping"}, {&e.tLast, "tLast"}, {&e.tCurrent, "tCurrent"}});
    if (FAILED(hr)) {
        clReleaseEffect(&clVector::effect.effect, &clVector::instanceCount);
        return hr;
    }
    countedRhs_ = true;
    return S_OK;
}

void clCrNiVector::setParameters(float step, float v, float sx, float sy) {
    timeStep = step;
    velocity = v;
    spacingX = sx;
    spacingY = sy;
    // With a time step of 0.1, velocity 2 and both spacings 1, the coupling is 0.01 · 4 / 2 =
    // 0.02.
    preFactor = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
}

void clCrNiVector::setVelocity(float v) {
    velocity = v;
    // Until setParameters has run, the time step and spacings are 0 and this quotient would be 0 /
    // 0.
    preFactor = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
}

void clCrNiVector::setDamping(float d) { damping = d > 0.0f ? d : 0.0f; }

HRESULT clCrNiVector::computeRHS(const clVector* last, const clVector* current) {
    // This vector is the render target of the pass, so it cannot also be sampled as last or
    // current.
    if (!texture || !sameShape(last) || !sameShape(current) || last == this || current == this)
        return D3DERR_INVALIDCALL;
    HRESULT hr = clDevice->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;
    ID3DXEffect* e = rhsEffect.effect;
    e->SetVector(rhsEffect.f4Shift, reinterpret_cast<const D3DXVECTOR4*>(sizeInfo));
    e->SetFloat(rhsEffect.fPreFac, preFactor);
    // A damping of 0.01 gives the terms 0.01 and 0.04.
    const D3DXVECTOR4 dampingTerms = {damping, damping * kViscousDamping, 0.0f, 0.0f};
    e->SetVector(rhsEffect.f4Damping, &dampingTerms);
    e->SetTexture(rhsEffect.tLast, last->texture);
    e->SetTexture(rhsEffect.tCurrent, current->texture);
    // Drawn straight into this vector: a pass that cannot run draws nothing.
    hr = clRunPass(e, rhsEffect.tCompRHS, 0, clQuadGeometry());
    // The saved target is put back even when the pass failed, and the pass's failure takes
    // precedence in the result.
    const HRESULT restored = clDevice->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}
