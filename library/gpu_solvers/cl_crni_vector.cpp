/*
 * Renders the right-hand side of an implicit time step into a vector, in one drawing pass over two
 * earlier time levels. The parameters and the pass live in clCrNiTerms, which reaches its target
 * through vector(); the two concrete classes differ in texture format, texture size and technique.
 * Creation also fetches the shared effect through the loadEffect overrides, and computeRHS refuses
 * to run without it. The setters recompute the coupling preFactor, so the pass only has to read
 * it.
 */
#include "cl_crni_vector.h"

#include <cmath>

#include "cl_stencil_matrix.h"

namespace ondivex {

HRESULT clCrNiTerms::acquireRhsEffect(HRESULT vectorEffect) {
    if (FAILED(vectorEffect)) return vectorEffect;
    return vector().context()->sharedEffect(clEffectSlot::rightHandSide, &rhsEffect_);
}

void clCrNiTerms::Effect::names(std::vector<EffectName>* techniques,
                                std::vector<EffectName>* parameters) {
    Effect& e = *this;
    *techniques = {{&e.tCompRHS, "tCompRHS"}, {&e.tCompRHS4, "tCompRHS4"}};
    *parameters = {{&e.f4Shift, "f4Shift"}, {&e.f4Grid, "f4Grid"},   {&e.fPreFac, "fPreFac"},
                   {&e.f4Damping, "f4Damping"}, {&e.tLast, "tLast"}, {&e.tCurrent, "tCurrent"}};
}

void clCrNiTerms::setParameters(float step, float v, float sx, float sy) {
    timeStep = step;
    velocity = v;
    spacingX = sx;
    spacingY = sy;
    preFactor = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
}

// The matrix of the solve keeps its own velocity and must be given the same one, or the two sides
// of the equation use different couplings.
void clCrNiTerms::setVelocity(float v) {
    velocity = v;
    preFactor = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
}

// The comparison is false for NaN as well, so NaN also becomes 0.
void clCrNiTerms::setDamping(float d) { damping = d > 0.0f ? d : 0.0f; }

HRESULT clCrNiTerms::renderRHS(D3DXHANDLE technique, int gridWidth, int gridHeight,
                               const clVector* last, const clVector* current) {
    clVector& self = vector();
    // The pass samples last and current while it draws into this vector, so neither may be the
    // target; they may be the same vector as each other.
    if (!self.texture || !self.sameShape(last) || !self.sameShape(current) || last == &self ||
        current == &self || !std::isfinite(preFactor))
        return D3DERR_INVALIDCALL;
    clContext& context = *self.context();
    if (HRESULT hr = context.check(); FAILED(hr)) return hr;
    if (HRESULT hr = self.prepareWriteInPlace(); FAILED(hr)) return hr;
    IDirect3DDevice9* device = context.device();
    HRESULT hr = device->SetRenderTarget(0, self.surface);
    if (FAILED(hr)) return hr;
    const Effect& h = *rhsEffect_;
    ID3DXEffect* e = h.effect;
    e->SetVector(h.f4Shift, reinterpret_cast<const D3DXVECTOR4*>(self.sizeInfo));
    // The size in cells, not texels: a packed 5 x 3 grid lies in 3 x 2 texels, and so does a 6 x 4
    // one, so the texture size alone does not tell where the grid ends.
    const D3DXVECTOR4 grid = {(float)gridWidth, (float)gridHeight, 0.0f, 0.0f};
    e->SetVector(h.f4Grid, &grid);
    e->SetFloat(h.fPreFac, preFactor);
    // A damping of 0.01 is passed as the pair (0.01, 0.04).
    const D3DXVECTOR4 dampingTerms = {damping, damping * kViscousDamping, 0.0f, 0.0f};
    e->SetVector(h.f4Damping, &dampingTerms);
    e->SetTexture(h.tLast, last->texture);
    e->SetTexture(h.tCurrent, current->texture);
    // Drawn straight into the vector: a pass that cannot run draws nothing.
    hr = clRunPass(e, technique, 0, context.quad());
    // The target is put back even when the pass failed, and the pass's failure is the one
    // reported.
    const HRESULT restored = device->SetRenderTarget(0, self.savedTarget);
    return FAILED(hr) ? hr : restored;
}

// ============================================================ one cell a texel

// Created here rather than by the base constructor, so that creation loads
// this class's effect too. A constructor cannot return create's result: a
// vector that could not be created holds no texture.
clCrNiVector::clCrNiVector(IDirect3DDevice9* device, int w, int h, bool staticData) {
    (void)create(device, w, h, staticData, D3DFMT_R32F);
}

clCrNiVector::clCrNiVector(clContext& context, int w, int h, bool staticData) {
    (void)create(context, w, h, staticData, D3DFMT_R32F);
}

HRESULT clCrNiVector::loadEffect() { return acquireRhsEffect(clVector::loadEffect()); }

HRESULT clCrNiVector::computeRHS(const clVector* last, const clVector* current) {
    if (!rhsEffect_) return D3DERR_INVALIDCALL;
    return renderRHS(rhsEffect_->tCompRHS, width, height, last, current);
}

// ============================================================ four cells a texel

clCrNiVector4::clCrNiVector4(IDirect3DDevice9* device, int w, int h, bool staticData)
    : gridWidth(w), gridHeight(h) {
    (void)create(device, (w + 1) / 2, (h + 1) / 2, staticData, D3DFMT_A32B32G32R32F);
}

clCrNiVector4::clCrNiVector4(clContext& context, int w, int h, bool staticData)
    : gridWidth(w), gridHeight(h) {
    (void)create(context, (w + 1) / 2, (h + 1) / 2, staticData, D3DFMT_A32B32G32R32F);
}

HRESULT clCrNiVector4::loadEffect() { return acquireRhsEffect(clVector::loadEffect()); }

HRESULT clCrNiVector4::computeRHS(const clVector* last, const clVector* current) {
    if (!rhsEffect_) return D3DERR_INVALIDCALL;
    return renderRHS(rhsEffect_->tCompRHS4, gridWidth, gridHeight, last, current);
}

}  // namespace ondivex
