// Reductions: the sum of a vector and the dot product of two, folded on the
// device into one value.
//
// Each halving pass folds the covered region onto its top-left part, into one
// of two scratch targets that alternate, and shrinks the quad it draws to the
// new region; a final pass writes the one value into a 1 x 1 target. Texels
// beyond the region are never added, so every texel is counted once for any
// size. For power-of-two sizes the regions are exact halves and the halvings
// are the classic sequence: square ones while both sides exceed 2, then ones
// in the longer direction, then the final pass.
//
// A one-component vector folds as a four-component one holding the same
// cells, 2 x 2 a texel, does: while a side of its region exceeds 4, the fold
// offsets are even (twice the four-component offset, half the region rounded
// up to an even number) and one-way folds come before the square ones of
// the last 4 x 4 cells, whose final 2 x 2 the four-component final pass adds
// in its channels. The two layouts of the same cells thus add every sum in
// the same order and give the same bits.
//
// A pass carries out up to foldLevelsPerPass halvings of one kind (square, x
// or y): each output texel adds its 4 x 4 or 8 x 8 source texels (4 or 8 in
// one direction) in the tree order of the single halvings, so the result has
// the same bits from a third of the passes. On llvmpipe every pass that reads
// the previous one waits for all rasteriser threads, so at these sizes the
// number of passes, more than the texels read, sets the time; but a pass
// whose output fits one 64 x 64 tile runs on one thread, so the first pass,
// which reads the most, folds fewer.
//
// The final pass carries the last halving pass's levels too (up to the
// context's finalPassFoldLevels of them), added in the same tree order, and
// can end in a division by the sum or of the sum by a scalar: a dot product
// of the conjugate-gradient solver and the quotient it feeds are one pass,
// three in all from a 256 x 256 or 512 x 512 texture instead of four and a
// division.
#include <algorithm>
#include <cmath>

#include "cl_float.h"
#include "cl_vector.h"

namespace ondivex {

namespace {

// The point the final pass draws, with the screen quad's vertex format.
const clQuadVertex kPoint = {0, 0, 0, 0, 0};

// The right-hand pair (vertices 1 and 3) or the bottom pair (2 and 3) of the
// quad moved so that it covers `covered` of `total` texels from the left or top.
void fitQuadX(clQuadVertex quad[4], int covered, int total) {
    float fraction = (float)covered / (float)total;
    for (int i : {1, 3}) {
        quad[i].x = 2.0f * fraction - 1.0f;
        quad[i].u = fraction;
    }
}

void fitQuadY(clQuadVertex quad[4], int covered, int total) {
    float fraction = (float)covered / (float)total;
    for (int i : {2, 3}) {
        quad[i].y = 1.0f - 2.0f * fraction;
        quad[i].v = fraction;
    }
}

}  // namespace

int clVector::foldOffset(int extent) const {
    const int unit = foldUnit();
    return extent > 2 * unit ? unit * ((extent + 2 * unit - 1) / (2 * unit)) : (extent + 1) / 2;
}

void clVector::halveQuadX(clQuadVertex quad[4]) {
    regionWidth_ = foldOffset(regionWidth_);
    fitQuadX(quad, regionWidth_, width);
}

void clVector::halveQuadY(clQuadVertex quad[4]) {
    regionHeight_ = foldOffset(regionHeight_);
    fitQuadY(quad, regionHeight_, height);
}

void clVector::halveQuad(clQuadVertex quad[4]) {
    halveQuadX(quad);
    halveQuadY(quad);
}

HRESULT clVector::drawPrimitives(D3DXHANDLE technique, D3DPRIMITIVETYPE type, UINT count,
                                 const clQuadVertex* vertices, UINT pass) {
    const clGeometry geometry{type, count, nullptr, vertices, sizeof(clQuadVertex), clQuadFvf};
    return clRunPass(effect_->effect, technique, pass, geometry);
}

namespace {

// Whether a fold reaches past its region: where twice its offset exceeds the
// extent, the last texels of the folded half have no partner inside.
bool reachesPast(const clVector::FoldLevel& l) {
    return (l.offsetX > 0 && 2 * l.offsetX > l.fromWidth) ||
           (l.offsetY > 0 && 2 * l.offsetY > l.fromHeight);
}

}  // namespace

// The pass reads its source at its own texture coordinate plus the fold
// offset, and tests its reads against the region only where the fold reaches
// past it and the source is a scratch target, larger than the region (the
// vectors themselves end where their region does, and read 0 beyond).
HRESULT clVector::halvingPass(const clQuadVertex quad[4], const FoldLevel& level) {
    const Effect& h = *effect_;
    ID3DXEffect* e = h.effect;
    const bool foldsX = level.offsetX > 0, foldsY = level.offsetY > 0;
    const bool odd = !readingVectors_ && reachesPast(level);
    D3DXHANDLE technique;
    if (readingVectors_ && dotProduct_)
        technique = foldsX && foldsY ? h.tReduceAddFirst : foldsX ? h.tReduceAddFirstX : h.tReduceAddFirstY;
    else if (odd)
        technique = foldsX && foldsY ? h.tReduceAddRestOdd : foldsX ? h.tReduceAddRestXOdd : h.tReduceAddRestYOdd;
    else
        technique = foldsX && foldsY ? h.tReduceAddRest : foldsX ? h.tReduceAddRestX : h.tReduceAddRestY;
    D3DXVECTOR4 fold{level.offsetX * sizeInfo[2], level.offsetY * sizeInfo[3],
                     level.fromWidth * sizeInfo[2], level.fromHeight * sizeInfo[3]};
    e->SetVector(h.f4ReduceFold, &fold);
    return drawPrimitives(technique, D3DPT_TRIANGLESTRIP, 2, quad, 0);
}

bool clVector::bindFoldLevels(const FoldLevel* levels, int count) {
    bool reaching = false;
    for (int i = 0; i < count; ++i) {
        const FoldLevel& l = levels[i];
        reaching = reaching || reachesPast(l);
        D3DXVECTOR4 level{(float)l.offsetX, (float)l.offsetY, (float)l.fromWidth, (float)l.fromHeight};
        effect_->effect->SetVector(effect_->f4FoldLevel[i], &level);
    }
    return reaching;
}

// The levels' offsets and extents go to f4FoldLevel1..3 in texels. Guards are
// needed where any level reaches past its region; a guard of a level that
// does not always passes, so one such level guards the whole pass at no
// change of sums.
HRESULT clVector::multiLevelPass(const clQuadVertex quad[4], const FoldLevel* levels, int count) {
    const Effect& h = *effect_;
    const bool odd = bindFoldLevels(levels, count);
    const int kind = levels[0].offsetX > 0 && levels[0].offsetY > 0 ? 0 : levels[0].offsetX > 0 ? 1 : 2;
    const bool products = readingVectors_ && dotProduct_;
    return drawPrimitives(h.tReduceFold[count - 2][kind][products][odd], D3DPT_TRIANGLESTRIP, 2,
                          quad, 0);
}

HRESULT clVector::foldPass(const clQuadVertex quad[4], const FoldLevel* levels, int count) {
    HRESULT hr = device()->SetRenderTarget(0, scratchSurface[pingPong]);
    if (FAILED(hr)) return hr;
    hr = count == 1 ? halvingPass(quad, levels[0]) : multiLevelPass(quad, levels, count);
    if (FAILED(hr)) return hr;
    effect_->effect->SetTexture(effect_->tLastPass, scratchTexture[pingPong]);
    pingPong = 1 - pingPong;
    readingVectors_ = false;
    return S_OK;
}

// The pass that reads the vectors themselves folds at most
// firstPassFoldLevels halvings, so that its output keeps several of the
// rasteriser's tiles for its threads to share; later passes read a few
// texels each and fold as many as they may.
int clVector::levelsThisPass() const {
    const int levels = context_->foldLevelsPerPass();
    return readingVectors_ ? std::min(context_->firstPassFoldLevels(), levels) : levels;
}

// The schedule of the comment at the top: square folds while both sides of
// the region exceed twice the fold unit, then one-way ones; then the same
// with 2 for the last cells of a one-component vector.
clVector::Fold clVector::nextFold(Fold oneWay) const {
    const int w = regionWidth_, h = regionHeight_;
    if (oneWay != Fold::none) return (oneWay == Fold::x ? w : h) > 2 ? oneWay : Fold::none;
    for (int big : {2 * foldUnit(), 2}) {
        if (w > big && h > big) return Fold::square;
        if (w > big) return Fold::x;
        if (h > big) return Fold::y;
    }
    return Fold::none;
}

HRESULT clVector::runFolds(clQuadVertex quad[4], Fold oneWay, const FinalPass* final) {
    FoldLevel levels[kMaxFoldLevels];
    HRESULT hr = S_OK;
    finalDrawn_ = false;
    for (Fold kind; SUCCEEDED(hr) && (kind = nextFold(oneWay)) != Fold::none;) {
        int count = 0;
        const int most = levelsThisPass();
        while (count < most && nextFold(oneWay) == kind) {
            FoldLevel& l = levels[count++];
            l.fromWidth = regionWidth_;
            l.fromHeight = regionHeight_;
            if (kind != Fold::y) halveQuadX(quad);
            if (kind != Fold::x) halveQuadY(quad);
            l.offsetX = kind != Fold::y ? regionWidth_ : 0;
            l.offsetY = kind != Fold::x ? regionHeight_ : 0;
        }
        if (final && nextFold(oneWay) == Fold::none && count <= context_->finalPassFoldLevels()) {
            hr = finalPass(*final, levels, count, kind != Fold::y, kind != Fold::x);
            finalDrawn_ = true;
            break;
        }
        hr = foldPass(quad, levels, count);
    }
    return hr;
}

HRESULT clVector::reduceSquare() {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    clQuadVertex quad[4] = {clScreenQuad[0], clScreenQuad[1], clScreenQuad[2], clScreenQuad[3]};
    regionWidth_ = width;
    regionHeight_ = height;
    const HRESULT hr = runFolds(quad, Fold::none);
    const HRESULT restored = device()->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}

HRESULT clVector::reduceX(clQuadVertex quad[4]) { return runFolds(quad, Fold::x); }

HRESULT clVector::reduceY(clQuadVertex quad[4]) { return runFolds(quad, Fold::y); }

HRESULT clVector::reduceLast(IDirect3DSurface9* target, UINT pass) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    FinalPass final;
    final.target = target;
    final.channels = pass == 1;
    return finalPass(final, nullptr, 0, false, false);
}

// The levels' offsets and extents go to f4FoldLevel1..3 as in a pass of
// several halvings, guarded where any reaches past its region; the region
// they leave, at most 2 x 2 texels, is the final level's.
HRESULT clVector::finalPass(const FinalPass& final, const FoldLevel* levels, int below,
                            bool foldsX, bool foldsY) {
    const Effect& h = *effect_;
    ID3DXEffect* e = h.effect;
    const bool guarded = bindFoldLevels(levels, below);
    const bool products = readingVectors_ && dotProduct_;
    readingVectors_ = false;
    auto flag = [](bool b) { return b ? 1.0f : 0.0f; };
    const D3DXVECTOR4 left{(float)regionWidth_, (float)regionHeight_, (float)below, 0.0f};
    const D3DXVECTOR4 mode{flag(foldsX), flag(foldsY), flag(products), flag(guarded)};
    const bool quotient = final.scalar && !final.ratioTarget;
    const D3DXVECTOR4 ending{flag(final.channels), flag(quotient), 0.0f, 0.0f};
    e->SetVector(h.f4FinalLevel, &left);
    e->SetVector(h.f4FinalMode, &mode);
    e->SetVector(h.f4FinalEnding, &ending);
    if (final.scalar) e->SetTexture(h.tScalar, final.scalar->texture);
    HRESULT hr = device()->SetRenderTarget(0, final.target);
    if (SUCCEEDED(hr) && final.ratioTarget) hr = device()->SetRenderTarget(1, final.ratioTarget);
    if (SUCCEEDED(hr)) hr = drawPrimitives(h.tReduceFinal, D3DPT_POINTLIST, 1, &kPoint, 0);
    if (final.ratioTarget) device()->SetRenderTarget(1, nullptr);
    const HRESULT restored = device()->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}

HRESULT clVector::foldAndFinish(const FinalPass& final) {
    clQuadVertex quad[4] = {clScreenQuad[0], clScreenQuad[1], clScreenQuad[2], clScreenQuad[3]};
    regionWidth_ = width;
    regionHeight_ = height;
    HRESULT hr = runFolds(quad, Fold::none, &final);
    if (SUCCEEDED(hr) && !finalDrawn_) hr = finalPass(final, nullptr, 0, false, false);
    const HRESULT restored = device()->SetRenderTarget(0, savedTarget);
    return FAILED(hr) ? hr : restored;
}

HRESULT clVector::reduceTo(const clVector* other, IDirect3DSurface9* target, bool intoClFloat) {
    FinalPass final;
    final.target = target;
    // Into a scalar a four-component sum adds its channels; read back, the
    // processor adds them.
    final.channels = intoClFloat && foldUnit() == 1;
    return reduceTo(other, final);
}

HRESULT clVector::reduceTo(const clVector* other, const FinalPass& final) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!final.target || (other && !sameShape(other))) return D3DERR_INVALIDCALL;
    if (final.scalar && !onContext(final.scalar)) return D3DERR_INVALIDCALL;
    // The scratch targets are render targets even for a plain-texture vector,
    // which passes can read.
    clTextureKey scratchKey{width, height, format, D3DUSAGE_RENDERTARGET};
    for (int i = 0; i < 2; ++i)
        scratchIndex[i] = pool().get(scratchKey, &scratchTexture[i], &scratchSurface[i]);
    HRESULT hr = S_OK;
    if (scratchIndex[0] < 0 || scratchIndex[1] < 0) {
        hr = poolFailure();
    } else {
        const Effect& h = *effect_;
        ID3DXEffect* e = h.effect;
        D3DXVECTOR4 texel{sizeInfo[2], sizeInfo[3], 0.0f, 0.0f};
        e->SetVector(h.f4TexShift, &texel);
        if (other) {
            e->SetTexture(h.tVector, texture);
            e->SetTexture(h.tVector2, other->texture);
        } else {
            e->SetTexture(h.tLastPass, texture);
        }
        readingVectors_ = true;
        dotProduct_ = other != nullptr;
        // The 1 x 1 target is written only when every halving pass ran.
        hr = foldAndFinish(final);
    }
    for (int i = 0; i < 2; ++i) {
        if (scratchIndex[i] >= 0) pool().release(scratchIndex[i]);
        scratchIndex[i] = -1;
        scratchTexture[i] = nullptr;
        scratchSurface[i] = nullptr;
    }
    return hr;
}

HRESULT clVector::sum(clFloat* result) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!onContext(result)) return D3DERR_INVALIDCALL;
    return reduceTo(nullptr, result->surface, true);
}

HRESULT clVector::dot(const clVector* other, clFloat* result) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!other || !onContext(result)) return D3DERR_INVALIDCALL;
    return reduceTo(other, result->surface, true);
}

// Reduces into a 1 x 1 pool target of the vector's format and reads it back.
float clVector::valueOf(const clVector* other) {
    if (FAILED(ready())) return std::nanf("");
    IDirect3DTexture9* oneTexture;
    IDirect3DSurface9* one;
    int index = pool().get({1, 1, format, D3DUSAGE_RENDERTARGET}, &oneTexture, &one);
    if (index < 0) return std::nanf("");
    HRESULT hr = reduceTo(other, one, false);
    float value = SUCCEEDED(hr) ? readScalar(one) : std::nanf("");
    pool().release(index);
    return value;
}

HRESULT clVector::dotDividing(const clVector* other, const clFloat* numerator, clFloat* quotient) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!other || !onContext(numerator) || !onContext(quotient) || numerator == quotient)
        return D3DERR_INVALIDCALL;
    FinalPass final;
    final.target = quotient->surface;
    final.channels = foldUnit() == 1;
    final.scalar = numerator;
    return reduceTo(other, final);
}

HRESULT clVector::dotAndQuotient(const clVector* other, clFloat* result, const clFloat* divisor,
                                 clFloat* quotient) {
    if (HRESULT hr = ready(); FAILED(hr)) return hr;
    if (!other || !onContext(result) || !onContext(divisor) || !onContext(quotient) ||
        divisor == result || divisor == quotient || result == quotient)
        return D3DERR_INVALIDCALL;
    if (!context_->drawsTwoTargets()) {
        const HRESULT hr = dot(other, result);
        return FAILED(hr) ? hr : result->divideSafe(const_cast<clFloat*>(divisor), quotient, 1.0f, 1.0f);
    }
    FinalPass final;
    final.target = result->surface;
    final.channels = foldUnit() == 1;
    final.scalar = divisor;
    final.ratioTarget = quotient->surface;
    return reduceTo(other, final);
}

float clVector::sumValue() { return valueOf(nullptr); }

float clVector::dotValue(const clVector* other) {
    if (!other) return std::nanf("");
    return valueOf(other);
}

// ============================================================ per layout

HRESULT clVector1::reduceInto(IDirect3DSurface9* target) { return reduceLast(target, 0); }

HRESULT clVector4::reduceInto(IDirect3DSurface9* target) { return reduceLast(target, 1); }

namespace {

// Reads a 1 x 1 target of the given format through a staging texture.
bool readTexel(clTexturePool& pool, IDirect3DSurface9* target, D3DFORMAT format, float out[4]) {
    IDirect3DTexture9* staging;
    IDirect3DSurface9* stagingSurface;
    int index = pool.getStaging({1, 1, format, 0}, &staging, &stagingSurface);
    if (index < 0) return false;
    D3DLOCKED_RECT locked;
    bool ok = SUCCEEDED(pool.device->GetRenderTargetData(target, stagingSurface)) &&
              SUCCEEDED(staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    if (ok) {
        const float* texel = (const float*)locked.pBits;
        for (UINT i = 0; i < formatTexelBytes(format) / 4; ++i) out[i] = texel[i];
        staging->UnlockRect(0);
    }
    pool.releaseStaging(index);
    return ok;
}

}  // namespace

float clVector1::readScalar(IDirect3DSurface9* target) {
    float texel[4];
    if (FAILED(ready())) return std::nanf("");
    return readTexel(pool(), target, D3DFMT_R32F, texel) ? texel[0] : std::nanf("");
}

float clVector4::readScalar(IDirect3DSurface9* target) {
    float texel[4];
    if (FAILED(ready()) || !readTexel(pool(), target, D3DFMT_A32B32G32R32F, texel))
        return std::nanf("");
    // Red, green, blue, alpha: the order of the device's channel sum, so the
    // value has the bits of sum() into a clFloat.
    return ((texel[0] + texel[1]) + texel[2]) + texel[3];
}

}  // namespace ondivex
