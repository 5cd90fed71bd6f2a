/*
 * Applies the five-point matrix with a shader pass instead of stored diagonals, which remain
 * optional. fillCoefficients turns the step parameters into two coefficients, bindGrid hands them
 * to the effect, and bindProduct picks the inputs and the pass for the plain products and for the
 * residual. Where the device can draw into two targets, the conjugate-gradient steps write both
 * results in one pass; elsewhere they fall back to the base class. A null effect_ marks a matrix
 * that cannot multiply, whether the effect or finite coefficients were lacking.
 */
#include "cl_stencil_matrix.h"

#include <cmath>
#include <vector>

namespace ondivex {

// Step and velocity enter squared, so their signs do not matter: step 0.5, velocity 2 and spacings
// of 1 give 0.25 · 4 / 2 = 0.5. A spacing of 0 is not caught here; the result is then infinite or
// NaN, and callers must test for it.
float crankNicolsonCoupling(float timeStep, float velocity, float spacingX, float spacingY) {
    double t = timeStep, v = velocity;
    return (float)(t * t * v * v / (2.0 * (double)spacingX * (double)spacingY));
}

clStencilMatrix::clStencilMatrix(IDirect3DDevice9* device, int w, int h, float step, float v,
                                 float sx, float sy)
    : clDiagMatrix(w, h), timeStep(step), velocity(v), spacingX(sx), spacingY(sy) {
    // Replaces the context the base constructor chose. This has to precede build, which takes the
    // effect from context_.
    context_ = clContextOf(device);
    build();
}

clStencilMatrix::clStencilMatrix(clContext& context, int w, int h, float step, float v, float sx,
                                 float sy)
    : clDiagMatrix(context, w, h), timeStep(step), velocity(v), spacingX(sx), spacingY(sy) {
    build();
}

// A constructor cannot return a result: a matrix without its effect
// multiplies nothing, and its products fail.
void clStencilMatrix::build() {
    // The effect comes first because fillCoefficients refuses to work without one.
    if (!context_ || FAILED(context_->sharedEffect(clEffectSlot::stencilProduct, &effect_))) return;
    // Parameters that give no finite coupling leave a matrix that multiplies
    // nothing.
    if (FAILED(fillCoefficients())) effect_ = nullptr;
}

HRESULT clStencilMatrix::storeDiagonals() {
    if (!effect_) return D3DERR_INVALIDCALL;
    const int d = width * height;
    // The order must match the table in fillCoefficients, which fills by index. A 4 x 3 grid
    // stores 8, 11, 12, 13 and 16.
    const int stored[5] = {d - width, d - 1, d, d + 1, d + width};
    const HRESULT hr = setDiagonals(stored, 5);
    // The coefficients are computed again because only this call, made once the diagonals exist,
    // uploads values into them.
    return FAILED(hr) ? hr : fillCoefficients();
}

void clStencilMatrix::Effect::names(std::vector<EffectName>* techniques,
                                    std::vector<EffectName>* parameters) {
    Effect& e = *this;
    *techniques = {{&e.tStencilProduct, "tStencilProduct"},
                   {&e.tStencilProduct4, "tStencilProduct4"}};
    *parameters = {{&e.f4Shift, "f4Shift"},        {&e.f4Grid, "f4Grid"},
                   {&e.f4Coefficients, "f4Coefficients"}, {&e.tOperand, "tOperand"},
                   {&e.tAddend, "tAddend"},        {&e.tAccumulated, "tAccumulated"},
                   {&e.tDirection, "tDirection"},  {&e.tScalar, "tScalar"}};
}

bool clStencilMatrix::onGrid(const clVector* v) const {
    return v && v->texture && v->context() == context_ && v->width == width && v->height == height && v->format == D3DFMT_R32F;
}

// The format check separates the two layouts where their sizes agree: on a 1 x 1 grid both are a
// single texel.
bool clStencilMatrix::onPackedGrid(const clVector* v) const {
    return v && v->texture && v->context() == context_ && v->width == (width + 1) / 2 && v->height == (height + 1) / 2 &&
           v->format == D3DFMT_A32B32G32R32F;
}

bool clStencilMatrix::multiplies(const clVector* v) const {
    return effect_ && (onGrid(v) || onPackedGrid(v));
}

// The effect belongs to the context, so another matrix may have left its own size and coefficients
// in it; they are set anew for every product. v may be any vector of the product, as they all
// share one shape.
D3DXHANDLE clStencilMatrix::bindGrid(const clVector* v, float s, float t) {
    const Effect& h = *effect_;
    ID3DXEffect* e = h.effect;
    e->SetVector(h.f4Shift, reinterpret_cast<const D3DXVECTOR4*>(v->sizeInfo));
    const D3DXVECTOR4 grid{(float)width, (float)height, 0.0f, 0.0f};
    e->SetVector(h.f4Grid, &grid);
    const D3DXVECTOR4 coefficients{mainCoefficient, offCoefficient, s, t};
    e->SetVector(h.f4Coefficients, &coefficients);
    return onPackedGrid(v) ? h.tStencilProduct4 : h.tStencilProduct;
}

HRESULT clStencilMatrix::bindProduct(int mode, clVector* x, clVector* addend, clVector* out,
                                     bool accumulate, D3DXHANDLE* technique, UINT* pass) {
    // multiplies(x) stands first because it also rules out a null x and a missing effect, both
    // dereferenced further on.
    if (!multiplies(x) || !x->sameShape(out) || out == x || !isProductMode(mode))
        return D3DERR_INVALIDCALL;
    if (HRESULT hr = context_->check(); FAILED(hr)) return hr;
    // out = s·([out +] A·x) + t·addend
    float s = 1.0f, t = 0.0f;
    // With A·x = 3 and an addend of 5, the three modes give 8, -2 and 2. A null addend leaves (1,
    // 0) in every mode, which is the bare product.
    if (addend && mode == clAddAddend) t = 1.0f;
    if (addend && mode == clSubtractAddend) t = -1.0f;
    if (addend && mode == clAddendMinusProduct) s = -1.0f, t = 1.0f;
    const bool withAddend = t != 0.0f;
    // An addend that the mode ignores is not checked.
    if (withAddend && !out->sameShape(addend)) return D3DERR_INVALIDCALL;
    const Effect& h = *effect_;
    ID3DXEffect* e = h.effect;
    e->SetTexture(h.tOperand, x->texture);
    *pass = 0;
    // Both extra inputs are needed here, so each gets its own texture. With out = 1, A·x = 3, an
    // addend of 5 and clAddendMinusProduct, the result is -(1 + 3) + 5 = 1.
    if (accumulate && withAddend) {
        e->SetTexture(h.tAccumulated, out->texture);
        e->SetTexture(h.tAddend, addend->texture);
        *pass = 2;
    } else if (accumulate) {
        // With no addend of its own to read, the pass can take out in that place, which needs one
        // texture fewer. t is still 0 at this point and must become 1, or the old values would
        // drop out.
        e->SetTexture(h.tAddend, out->texture);  // out + A·x
        t = 1.0f;
        *pass = 1;
    } else if (withAddend) {
        e->SetTexture(h.tAddend, addend->texture);
        *pass = 1;
    }
    *technique = bindGrid(out, s, t);
    return S_OK;
}

HRESULT clStencilMatrix::stencilProduct(int mode, clVector* x, clVector* addend, clVector* out,
                                        bool accumulate) {
    D3DXHANDLE technique;
    UINT pass;
    const HRESULT hr = bindProduct(mode, x, addend, out, accumulate, &technique, &pass);
    if (FAILED(hr)) return hr;
    // out may also be an input of this pass, when accumulating or as its own addend, so the pass
    // must read its values from before the write.
    return out->writePass(effect_->effect, technique, pass);
}

// The inputs of pass 1 (addend − A·x), drawn with pass 3, which writes that
// value to both targets.
HRESULT clStencilMatrix::residualAndCopy(clVector* x, clVector* addend, clVector* r,
                                         clVector* copy) {
    // effect_ is tested first because context_ may be null when there is no effect. The fallback
    // then reaches this class's multiply, which reports the failure.
    if (!effect_ || !context_->drawsTwoTargets())
        return clDiagMatrix::residualAndCopy(x, addend, r, copy);
    if (!r || !r->sameShape(copy) || copy == r || copy == x) return D3DERR_INVALIDCALL;
    D3DXHANDLE technique;
    UINT singleTargetPass;
    const HRESULT hr =
        bindProduct(clAddendMinusProduct, x, addend, r, false, &technique, &singleTargetPass);
    if (FAILED(hr)) return hr;
    return r->writePassWith(copy, effect_->effect, technique, 3);
}

// Pass 4: p's new values into target 0 and A·p into target 1, both from r
// and p as they were before the pass.
HRESULT clStencilMatrix::directionAndProduct(clVector* r, clVector* p, const clFloat* beta,
                                             clVector* q) {
    if (!effect_ || !context_->drawsTwoTargets())
        return clDiagMatrix::directionAndProduct(r, p, beta, q);
    // bindProduct is not used on this path, so its checks are made here, with those for beta
    // added. All three vectors need one shape, since a single grid setting serves both targets.
    if (!multiplies(r) || !r->sameShape(p) || !r->sameShape(q) || q == r || q == p ||
        r == p || !beta || !beta->texture || beta->context() != context_)
        return D3DERR_INVALIDCALL;
    if (HRESULT hr = context_->check(); FAILED(hr)) return hr;
    const Effect& h = *effect_;
    h.effect->SetTexture(h.tOperand, r->texture);
    h.effect->SetTexture(h.tDirection, p->texture);
    h.effect->SetTexture(h.tScalar, beta->texture);
    // Weights 1 and 0 ask for the plain product, without an addend.
    D3DXHANDLE technique = bindGrid(p, 1.0f, 0.0f);
    return p->writePassWith(q, h.effect, technique, 4);
}

HRESULT clStencilMatrix::multiply(int mode, clVector* x, clVector* addend, clVector* out) {
    return stencilProduct(mode, x, addend, out, false);
}

HRESULT clStencilMatrix::multiplyAdd(int mode, clVector* x, clVector* addend, clVector* out) {
    return stencilProduct(mode, x, addend, out, true);
}

HRESULT clStencilMatrix::fillCoefficients() {
    if (!effect_) return D3DERR_INVALIDCALL;
    const float e = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
    // With e = 0.5 the main coefficient is 3 and the others -0.5, so a cell with four neighbours
    // has a row sum of 3 - 2 = 1.
    const float off = -e, main = e * 4.0f + 1.0f;
    // Testing main covers off too, since main cannot be finite when e is not. Nothing has been
    // stored yet, so a refusal keeps the old coefficients.
    if (!std::isfinite(main)) return D3DERR_INVALIDCALL;  // a spacing of 0, say
    mainCoefficient = main;
    offCoefficient = off;
    if (!diagonals) return S_OK;
    const int w = width, h = height, d = w * h;
    // Whether row i couples to its neighbour on each diagonal, in the order
    // -W, -1, 0, +1, +W; heights outside the grid count as zero, so the main
    // diagonal (null) is the same on every cell.
    struct Diagonal {
        bool (*coupled)(int i, int w, int h);
    } table[5] = {
        {[](int i, int w, int) { return i >= w; }},
        {[](int i, int w, int) { return i % w != 0; }},
        {nullptr},
        {[](int i, int w, int) { return (i + 1) % w != 0; }},
        {[](int i, int w, int h) { return i < (h - 1) * w; }},
    };
    std::vector<float> values((size_t)d);
    HRESULT first = S_OK;
    // Diagonal k is filled by its index: on a one-column grid the stored
    // offsets of the -W and -1 diagonals coincide, so a look-up by offset
    // would fill one of them twice and leave the other unset.
    for (int k = 0; k < 5; ++k) {
        const Diagonal& diagonal = table[k];
        // On a 4 x 3 grid, row 4 is the first cell of the second line. Column 3 exists in the
        // matrix but is the far end of the line above, so the -1 diagonal gets 0 there; otherwise
        // the grid would wrap around its edges.
        for (int i = 0; i < d; ++i)
            values[i] = diagonal.coupled ? (diagonal.coupled(i, w, h) ? off : 0.0f) : main;
        HRESULT hr = diagonals[k].setData(values.data());
        // A failed upload does not stop the others. The new coefficients are already in force by
        // then, so the stencil passes use them regardless.
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
}

HRESULT clStencilMatrix::setVelocity(float v) {
    const float before = velocity;
    velocity = v;
    const HRESULT hr = fillCoefficients();
    // A refusal left the coefficients alone, so the velocity returns to the one they were computed
    // from. Any other failure comes from an upload after they were replaced, and the new velocity
    // stays with them.
    if (hr == D3DERR_INVALIDCALL) velocity = before;
    return hr;
}

}  // namespace ondivex
