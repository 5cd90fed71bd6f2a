#include "cl_crni_vector.h"

#include <cmath>

#include "cl_stencil_matrix.h"

clCrNiTerms::Effect clCrNiTerms::rhsEffect;
int clCrNiTerms::rhsInstanceCount = 0;

clCrNiTerms::~clCrNiTerms() {
    if (countedRhs_) clReleaseEffect(&rhsEffect.effect, &rhsInstanceCount);
}

HRESULT clCrNiTerms::acquireRhsEffect(HRESULT vectorEffect) {
    if (FAILED(vectorEffect) || countedRhs_) return vectorEffect;
    Effect& e = rhsEffect;
    const HRESULT hr = clAcquireEffect(
        &e.effect, &rhsInstanceCount, L"clCrNiVector.fx",
        {{&e.tCompRHS, "tCompRHS"}, {&e.tCompRHS4, "tCompRHS4"}},
        {{&e.f4Shift, "f4Shift"}, {&e.f4Grid, "f4Grid"}, {&e.fPreFac, "fPreFac"},
         {&e.f4Damping, "f4Damping"}, {&e.tLast, "tLast"}, {&e.tCurrent, "tCurrent"}});
    if (FAILED(hr)) {
        clReleaseEffect(&clVector::effect.effect, &clVector::instanceCount);
        return hr;
    }
    countedRhs_ = true;
    return S_OK;
}

void clCrNiTerms::setParameters(float step, float v, float sx, float sy) {
    timeStep = step;
    velocity = v;
    spacingX = sx;
    spacingY = sy;
    preFactor = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
}

void clCrNiTerms::setVelocity(float v) {
    velocity = v;
    preFactor = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
}

void clCrNiTerms::setDamping(float d) { damping = d > 0.0f ? d : 0.0f; }

HRESULT clCrNiTerms::renderRHS(D3DXHANDLE technique, int gridWidth, int gridHeight,
                               const clVector* last, const clVector* current) {
    clVector& self = vector();
    if (!self.texture || !self.sameShape(last) || !self.sameShape(current) || last == &self ||
        current == &self || !std::isfinite(preFactor))
        return D3DERR_INVALIDCALL;
    HRESULT hr = clDevice->SetRenderTarget(0, self.surface);
    if (FAILED(hr)) return hr;
    ID3DXEffect* e = rhsEffect.effect;
    e->SetVector(rhsEffect.f4Shift, reinterpret_cast<const D3DXVECTOR4*>(self.sizeInfo));
    const D3DXVECTOR4 grid = {(float)gridWidth, (float)gridHeight, 0.0f, 0.0f};
    e->SetVector(rhsEffect.f4Grid, &grid);
    e->SetFloat(rhsEffect.fPreFac, preFactor);
    const D3DXVECTOR4 dampingTerms = {damping, damping * kViscousDamping, 0.0f, 0.0f};
    e->SetVector(rhsEffect.f4Damping, &dampingTerms);
    e->SetTexture(rhsEffect.tLast, last->texture);
    e->SetTexture(rhsEffect.tCurrent, current->texture);
    // Drawn straight into the vector: a pass that cannot run draws nothing.
    hr = clRunPass(e, technique, 0, clQuadGeometry());
    const HRESULT restored = clDevice->SetRenderTarget(0, self.savedTarget);
    return FAILED(hr) ? hr : restored;
}

// ============================================================ one cell a texel

clCrNiVector::clCrNiVector(IDirect3DDevice9* device, int w, int h, bool staticData) {
    // Created here rather than by the base constructor, so that creation
    // loads this class's effect too.
    create(device, w, h, staticData, D3DFMT_R32F);
}

HRESULT clCrNiVector::loadEffect() { return acquireRhsEffect(clVector::loadEffect()); }

HRESULT clCrNiVector::computeRHS(const clVector* last, const clVector* current) {
    return renderRHS(rhsEffect.tCompRHS, width, height, last, current);
}

// ============================================================ four cells a texel

clCrNiVector4::clCrNiVector4(IDirect3DDevice9* device, int w, int h, bool staticData)
    : gridWidth(w), gridHeight(h) {
    create(device, (w + 1) / 2, (h + 1) / 2, staticData, D3DFMT_A32B32G32R32F);
}

HRESULT clCrNiVector4::loadEffect() { return acquireRhsEffect(clVector::loadEffect()); }

HRESULT clCrNiVector4::computeRHS(const clVector* last, const clVector* current) {
    return renderRHS(rhsEffect.tCompRHS4, gridWidth, gridHeight, last, current);
}
