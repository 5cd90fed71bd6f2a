// Vector arithmetic: scaling, weighted sums with factors on the processor or
// on the device, diagonal products and packing between the two layouts. Each
// operation is one full-target pass into a fresh target of the destination.
#include "cl_float.h"
#include "cl_vector.h"

HRESULT clVector::multiplyScalar(float s) {
    if (!created()) return D3DERR_INVALIDCALL;
    effect.effect->SetFloat(effect.fMultiply, s);
    effect.effect->SetTexture(effect.tVector, texture);
    return writePass(effect.tMultiplyScal, 0);
}

HRESULT clVector::addScaled(const clVector* other, clVector* dst, float a, float b) {
    if (!created() || !sameShape(other) || !sameShape(dst)) return D3DERR_INVALIDCALL;
    effect.effect->SetFloat(effect.fMultiply, a);
    effect.effect->SetFloat(effect.fMultiply2, b);
    effect.effect->SetTexture(effect.tVector, texture);
    effect.effect->SetTexture(effect.tLastPass, other->texture);
    return dst->writePass(effect.tVectorAdd, 0);
}

namespace {

// dst = a * self + m * other (pass 1) or a * self - m * other (pass 2), m on the device.
HRESULT weightedByScalar(clVector* self, const clVector* other, clVector* dst, float a,
                         const clFloat* s, UINT pass) {
    if (!s || !s->texture) return D3DERR_INVALIDCALL;
    clVector::effect.effect->SetFloat(clVector::effect.fMultiply, a);
    clVector::effect.effect->SetTexture(clVector::effect.tMultiply, s->texture);
    clVector::effect.effect->SetTexture(clVector::effect.tVector, self->texture);
    clVector::effect.effect->SetTexture(clVector::effect.tLastPass, other->texture);
    return dst->writePass(clVector::effect.tVectorAdd, pass);
}

}  // namespace

HRESULT clVector::addMultiplied(const clVector* other, clVector* dst, float a, const clFloat* s) {
    if (!created() || !sameShape(other) || !sameShape(dst)) return D3DERR_INVALIDCALL;
    return weightedByScalar(this, other, dst, a, s, 1);
}

HRESULT clVector::subtractMultiplied(const clVector* other, clVector* dst, float a,
                                     const clFloat* s) {
    if (!created() || !sameShape(other) || !sameShape(dst)) return D3DERR_INVALIDCALL;
    return weightedByScalar(this, other, dst, a, s, 2);
}

HRESULT clVector::addAndSubtractMultiplied(const clVector* other, clVector* second,
                                           const clVector* secondOther, float a,
                                           const clFloat* s) {
    if (!created() || !sameShape(other) || !sameShape(second) || !sameShape(secondOther) ||
        second == this || other == second || secondOther == this || !s || !s->texture)
        return D3DERR_INVALIDCALL;
    if (!clDrawsTwoTargets) {
        const HRESULT hr = addMultiplied(other, this, a, s);
        return FAILED(hr) ? hr : second->subtractMultiplied(secondOther, second, a, s);
    }
    ID3DXEffect* e = effect.effect;
    e->SetFloat(effect.fMultiply, a);
    e->SetTexture(effect.tMultiply, s->texture);
    e->SetTexture(effect.tVector, texture);
    e->SetTexture(effect.tLastPass, other->texture);
    e->SetTexture(effect.tVector2, second->texture);
    e->SetTexture(effect.tLastPass2, secondOther->texture);
    return writePassWith(second, e, effect.tVectorAdd, 3);
}

HRESULT clVector::addMultipliedAndCopy(const clVector* other, float a, const clFloat* s,
                                       clVector* copy) {
    if (!created() || !sameShape(other) || !sameShape(copy) || copy == this || copy == other ||
        !s || !s->texture)
        return D3DERR_INVALIDCALL;
    if (!clDrawsTwoTargets) {
        const HRESULT hr = addMultiplied(other, this, a, s);
        return FAILED(hr) ? hr : copy->assign(this);
    }
    ID3DXEffect* e = effect.effect;
    e->SetFloat(effect.fMultiply, a);
    e->SetTexture(effect.tMultiply, s->texture);
    e->SetTexture(effect.tVector, texture);
    e->SetTexture(effect.tLastPass, other->texture);
    return writePassWith(copy, e, effect.tVectorAdd, 4);
}

HRESULT clVector::subtractScaled(const clVector* other, clVector* dst, float a, float b) {
    return addScaled(other, dst, a, -b);
}

HRESULT clVector::combine(int mode, const clVector* other, clVector* dst, float a, float b) {
    if (mode == 1) return addScaled(other, dst, a, b);
    if (mode == 2) return addScaled(other, dst, a, -b);
    return S_OK;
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
    if (!created() || !sameShape(x) || !sameShape(dst)) return D3DERR_INVALIDCALL;
    ID3DXEffect* e = effect.effect;
    e->SetTexture(effect.tVector, texture);
    e->SetTexture(effect.tVector2, x->texture);
    if (accumulate) e->SetTexture(effect.tLastPass, dst->texture);
    D3DXHANDLE technique =
        accumulate ? effect.tVectorMultiplyMatAllCases : effect.tVectorMultiplyMatAllCases_noadd;
    if (shift == 0 && pass == 0) return dst->writePass(technique, 4);  // reads no fSize
    D3DXVECTOR4 size{sizeInfo[0], sizeInfo[1], (float)shift, factor};
    e->SetVector(effect.fSize, &size);
    if (pass != 0) return dst->writePass(technique, pass);
    D3DXVECTOR4 texel{sizeInfo[2], sizeInfo[3], 0.0f, 0.0f};
    e->SetVector(effect.f4TexShift, &texel);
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
bool holdsCellsOf(const clVector* v, int width, int height) {
    return v && v->texture && v->format == D3DFMT_R32F && (v->width + 1) / 2 == width &&
           (v->height + 1) / 2 == height;
}

}  // namespace

HRESULT clVector4::unpackTo(clVector* dst) {
    if (!created() || !holdsCellsOf(dst, width, height)) return D3DERR_INVALIDCALL;
    effect.effect->SetVector(effect.fSize, reinterpret_cast<const D3DXVECTOR4*>(sizeInfo));
    effect.effect->SetTexture(effect.tVector, texture);
    return dst->writePass(effect.tUnpackVector, 0);
}

HRESULT clVector4::packFrom(const clVector* src) {
    if (!created() || src == this || !holdsCellsOf(src, width, height)) return D3DERR_INVALIDCALL;
    HRESULT hr = clDevice->SetRenderTarget(0, surface);
    if (FAILED(hr)) return hr;
    D3DXVECTOR4 size{(float)src->width, (float)src->height, width / 2.0f, 1.0f / (2.0f * width)};
    effect.effect->SetVector(effect.fSize, &size);
    effect.effect->SetFloat(effect.fShift, (float)width);
    effect.effect->SetTexture(effect.tVector, src->texture);
    // Drawn straight into the vector: a pass that cannot run draws nothing.
    hr = clRunPass(effect.effect, effect.tPackVector, 0, clQuadGeometry());
    const HRESULT restored = clDevice->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}
