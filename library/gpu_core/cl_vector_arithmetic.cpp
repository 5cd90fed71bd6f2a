// Vector arithmetic: scaling, weighted sums with factors on the processor or
// on the device, diagonal products and packing between the two layouts. Each
// operation is one full-target pass into a fresh target of the destination.
#include "cl_float.h"
#include "cl_vector.h"

namespace ondivex {

namespace {

// The inputs of the passes that add a·s times `other` to `vector`, s on the
// device (tVectorAdd's passes 1 to 4).
void bindMultipliedUpdate(const clVector::Effect& h, float a, const clFloat* s,
                          IDirect3DTexture9* vector, IDirect3DTexture9* other) {
    h.effect->SetFloat(h.fMultiply, a);
    h.effect->SetTexture(h.tMultiply, s->texture);
    h.effect->SetTexture(h.tVector, vector);
    h.effect->SetTexture(h.tLastPass, other);
}

}  // namespace

HRESULT clVector::multiplyScalar(float s) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    const Effect& e = *effect_;
    e.effect->SetFloat(e.fMultiply, s);
    e.effect->SetTexture(e.tVector, texture);
    return writePass(e.tMultiplyScal, 0);
}

HRESULT clVector::addScaled(const clVector* other, clVector* dst, float a, float b) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!sameShape(other) || !sameShape(dst)) return D3DERR_INVALIDCALL;
    const Effect& e = *effect_;
    e.effect->SetFloat(e.fMultiply, a);
    e.effect->SetFloat(e.fMultiply2, b);
    e.effect->SetTexture(e.tVector, texture);
    e.effect->SetTexture(e.tLastPass, other->texture);
    return dst->writePass(e.tVectorAdd, 0);
}

bool clVector::onContext(const clFloat* s) const {
    return s && s->texture && s->context() == context_;
}

HRESULT clVector::weightedByScalar(const clVector* other, clVector* dst, float a,
                                   const clFloat* s, UINT pass) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!sameShape(other) || !sameShape(dst) || !onContext(s)) return D3DERR_INVALIDCALL;
    const Effect& e = *effect_;
    bindMultipliedUpdate(e, a, s, texture, other->texture);
    return dst->writePass(e.tVectorAdd, pass);
}

HRESULT clVector::addMultiplied(const clVector* other, clVector* dst, float a, const clFloat* s) {
    return weightedByScalar(other, dst, a, s, 1);
}

HRESULT clVector::subtractMultiplied(const clVector* other, clVector* dst, float a,
                                     const clFloat* s) {
    return weightedByScalar(other, dst, a, s, 2);
}

HRESULT clVector::addAndSubtractMultiplied(const clVector* other, clVector* second,
                                           const clVector* secondOther, float a,
                                           const clFloat* s) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!sameShape(other) || !sameShape(second) || !sameShape(secondOther) || second == this ||
        other == second || secondOther == this || !onContext(s))
        return D3DERR_INVALIDCALL;
    if (!context_->drawsTwoTargets()) {
        const HRESULT hr = addMultiplied(other, this, a, s);
        return FAILED(hr) ? hr : second->subtractMultiplied(secondOther, second, a, s);
    }
    const Effect& h = *effect_;
    bindMultipliedUpdate(h, a, s, texture, other->texture);
    h.effect->SetTexture(h.tVector2, second->texture);
    h.effect->SetTexture(h.tLastPass2, secondOther->texture);
    return writePassWith(second, h.effect, h.tVectorAdd, 3);
}

HRESULT clVector::addMultipliedAndCopy(const clVector* other, float a, const clFloat* s,
                                       clVector* copy) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!sameShape(other) || !sameShape(copy) || copy == this || copy == other || !onContext(s))
        return D3DERR_INVALIDCALL;
    if (!context_->drawsTwoTargets()) {
        const HRESULT hr = addMultiplied(other, this, a, s);
        return FAILED(hr) ? hr : copy->assign(this);
    }
    const Effect& h = *effect_;
    bindMultipliedUpdate(h, a, s, texture, other->texture);
    return writePassWith(copy, h.effect, h.tVectorAdd, 4);
}

HRESULT clVector::subtractScaled(const clVector* other, clVector* dst, float a, float b) {
    return addScaled(other, dst, a, -b);
}

HRESULT clVector::combine(int mode, const clVector* other, clVector* dst, float a, float b) {
    if (mode == 1) return addScaled(other, dst, a, b);
    if (mode == 2) return addScaled(other, dst, a, -b);
    return ready();
}

namespace {

// The quads of a one-component shifted product over a w x h target, as a
// triangle list; returns the vertex count. With shift = rows * w + r,
// 0 <= r < w, texel (x, y) reads element i + shift at texel (x + r, y + rows)
// while x + r < w, and at (x + r - w, y + rows + 1) beyond: two parts of the
// target, each reading at a fixed offset, which the quads' texture
// coordinates carry. Rows beyond the vector read 0 (border addressing).
int shiftedProductQuads(int shift, int w, int h, clQuadVertex out[12]) {
    const int rows = shift >= 0 ? shift / w : -((-shift + w - 1) / w);
    const int r = shift - rows * w;
    struct Part {
        int x0, x1, dx, dy;
    } parts[2] = {{0, w - r, r, rows}, {w - r, w, r - w, rows + 1}};
    int count = 0;
    for (const Part& p : parts) {
        if (p.x1 <= p.x0) continue;
        const float left = 2.0f * p.x0 / w - 1.0f, right = 2.0f * p.x1 / w - 1.0f;
        const float u0 = (float)(p.x0 + p.dx) / w, u1 = (float)(p.x1 + p.dx) / w;
        const float v0 = (float)p.dy / h, v1 = (float)(h + p.dy) / h;
        const clQuadVertex topLeft{left, 1, 0, u0, v0}, topRight{right, 1, 0, u1, v0},
            bottomLeft{left, -1, 0, u0, v1}, bottomRight{right, -1, 0, u1, v1};
        for (const clQuadVertex& v : {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft})
            out[count++] = v;
    }
    return count;
}

}  // namespace

HRESULT clVector::diagonalProduct(const clVector* x, clVector* dst, float factor, int shift,
                                  UINT pass, bool accumulate) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!sameShape(x) || !sameShape(dst)) return D3DERR_INVALIDCALL;
    const Effect& h = *effect_;
    ID3DXEffect* e = h.effect;
    e->SetTexture(h.tVector, texture);
    e->SetTexture(h.tVector2, x->texture);
    if (accumulate) e->SetTexture(h.tLastPass, dst->texture);
    D3DXHANDLE technique =
        accumulate ? h.tVectorMultiplyMatAllCases : h.tVectorMultiplyMatAllCases_noadd;
    if (shift == 0 && pass == 0) return dst->writePass(technique, 4);  // reads no fSize
    D3DXVECTOR4 size{sizeInfo[0], sizeInfo[1], (float)shift, factor};
    e->SetVector(h.fSize, &size);
    if (pass != 0) return dst->writePass(technique, pass);
    D3DXVECTOR4 texel{sizeInfo[2], sizeInfo[3], 0.0f, 0.0f};
    e->SetVector(h.f4TexShift, &texel);
    clQuadVertex quads[12];
    const int vertices = shiftedProductQuads(shift, width, height, quads);
    const clGeometry geometry{D3DPT_TRIANGLELIST, (UINT)vertices / 3, nullptr, quads,
                              sizeof(clQuadVertex), clQuadFvf};
    return dst->writePass(e, technique, 0, geometry);
}

// ============================================================ one component

HRESULT clVector1::multiplyDiagonalAdd(const clVector* x, clVector* dst, float factor, int shift) {
    return diagonalProduct(x, dst, factor, shift, 0, true);
}

HRESULT clVector1::multiplyDiagonal(const clVector* x, clVector* dst, float factor, int shift) {
    return diagonalProduct(x, dst, factor, shift, 0, false);
}

// ============================================================ four components

HRESULT clVector4::multiplyDiagonalAdd(const clVector* x, clVector* dst, float factor, int shift,
                                       UINT pass) {
    return diagonalProduct(x, dst, factor, shift, pass, true);
}

HRESULT clVector4::multiplyMainDiagonalAdd(const clVector* x, clVector* dst, float factor) {
    return multiplyDiagonalAdd(x, dst, factor, 0, 0);
}

HRESULT clVector4::multiplyDiagonal(const clVector* x, clVector* dst, float factor, int shift,
                                    UINT pass) {
    return diagonalProduct(x, dst, factor, shift, pass, false);
}

HRESULT clVector4::multiplyMainDiagonal(const clVector* x, clVector* dst, float factor) {
    return multiplyDiagonal(x, dst, factor, 0, 0);
}

namespace {

// A one-component vector whose cells a four-component texture of width x
// height texels holds: twice its size, or one less on an odd side.
bool holdsCellsOf(const clVector* v, const clContext* context, int width, int height) {
    return v && v->texture && v->context() == context && v->format == D3DFMT_R32F &&
           (v->width + 1) / 2 == width && (v->height + 1) / 2 == height;
}

}  // namespace

HRESULT clVector4::unpackTo(clVector* dst) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!holdsCellsOf(dst, context_, width, height)) return D3DERR_INVALIDCALL;
    const Effect& e = *effect_;
    e.effect->SetVector(e.fSize, reinterpret_cast<const D3DXVECTOR4*>(sizeInfo));
    e.effect->SetTexture(e.tVector, texture);
    return dst->writePass(e.tUnpackVector, 0);
}

HRESULT clVector4::packFrom(const clVector* src) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (src == this || !holdsCellsOf(src, context_, width, height)) return D3DERR_INVALIDCALL;
    if (HRESULT hr = prepareWriteInPlace(); FAILED(hr)) return hr;
    HRESULT hr = device()->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;
    const Effect& e = *effect_;
    D3DXVECTOR4 size{(float)src->width, (float)src->height, width / 2.0f, 1.0f / (2.0f * width)};
    e.effect->SetVector(e.fSize, &size);
    e.effect->SetFloat(e.fShift, (float)width);
    e.effect->SetTexture(e.tVector, src->texture);
    // Drawn straight into the vector: a pass that cannot run draws nothing.
    hr = clRunPass(e.effect, e.tPackVector, 0, context_->quad());
    const HRESULT restored = device()->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}

}  // namespace ondivex
