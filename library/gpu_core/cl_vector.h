// GPU vectors: lists of 32-bit floats held in one texture of the pool.
//
// clVector1 stores one value per texel (R32F, a texture of the logical size);
// clVector4 stores four (A32B32G32R32F, half the logical width and height).
// Element i of a one-component vector is texel (i mod width, i div width).
//
// Writing: an operation that writes a vector renders into a fresh pool
// target of the vector's key (scratch target 0) and then adopts it: the
// vector's entry takes the new texture and the scratch entry the old one, so
// a destination may also be a source.
// Reductions fold the texture in halves into two alternating scratch targets
// and write one value into a clFloat, on the device.
//
// A vector belongs to the context it was made on (cl_context.h): its
// texture comes from that context's pool, and its operands must be vectors
// and scalars of the same context (others are refused with
// D3DERR_INVALIDCALL), called on the context's thread (else
// clErrorWrongThread). The constructors that take a device use the default
// context (clInitDevice), and only when it was made for that device.
//
// All vectors of a context share one effect, shader/clVector.fx, loaded by
// the first. A vector made with staticData true is a plain texture: passes
// can read it, but everything that would write it or read it back fails
// with D3DERR_INVALIDCALL. A vector whose effect cannot be loaded is not
// created: create returns the failure and the vector holds nothing; nor is
// one of a side below 1 texel or of more elements than an int counts
// (D3DERR_INVALIDCALL).
#pragma once

#include "cl_library.h"
#include "cl_object.h"

namespace ondivex {

class clFloat;

class clVector : public clObject {
public:
    ~clVector() override;

    // ---- debug text (the caller frees the result with delete[])
    virtual wchar_t* toString(int maxCount);
    virtual wchar_t* toStringNonZero(int maxCount);

    // ---- layout and lifetime
    virtual int getSize() = 0;
    [[nodiscard]] virtual HRESULT clear();
    // On the default context, which must have been made for `device`.
    [[nodiscard]] virtual HRESULT createForCount(IDirect3DDevice9* device, int count,
                                                 bool staticData, D3DFORMAT format);
    [[nodiscard]] virtual HRESULT create(IDirect3DDevice9* device, int width, int height,
                                         bool staticData, D3DFORMAT format);
    [[nodiscard]] virtual HRESULT create(clContext& context, int width, int height,
                                         bool staticData, D3DFORMAT format);
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual clTextureKey getKey();
    [[nodiscard]] virtual HRESULT readToSurface(IDirect3DSurface9* staging);
    [[nodiscard]] virtual HRESULT getData(float* values);
    [[nodiscard]] virtual HRESULT writeFromSurface(IDirect3DSurface9* staging);
    [[nodiscard]] virtual HRESULT setData(const float* values);

    // ---- reductions (on the device, or read back)
    [[nodiscard]] virtual HRESULT dot(const clVector* other, clFloat* result);
    [[nodiscard]] virtual HRESULT sum(clFloat* result);
    // The dot product's two quotients of a conjugate-gradient iteration,
    // each in the reduction's final pass: quotient = numerator / (this·other),
    // and result = this·other with quotient = result / divisor; 0 where the
    // divisor is 0, with the bits of dot() and clFloat::divideSafe(…, 1, 1).
    // The scalar read must not be a target. Where the device draws into one
    // target only, the second form divides in a pass of its own.
    [[nodiscard]] HRESULT dotDividing(const clVector* other, const clFloat* numerator,
                                      clFloat* quotient);
    [[nodiscard]] HRESULT dotAndQuotient(const clVector* other, clFloat* result,
                                         const clFloat* divisor, clFloat* quotient);
    // NaN when the reduction cannot run.
    virtual float dotValue(const clVector* other);
    virtual float sumValue();

    // ---- arithmetic
    [[nodiscard]] virtual HRESULT multiplyScalar(float s);
    [[nodiscard]] virtual HRESULT assign(const clVector* source);
    [[nodiscard]] virtual HRESULT addMultiplied(const clVector* other, clVector* dst, float a, const clFloat* s);
    [[nodiscard]] virtual HRESULT addScaled(const clVector* other, clVector* dst, float a, float b);
    [[nodiscard]] virtual HRESULT subtractMultiplied(const clVector* other, clVector* dst, float a,
                                       const clFloat* s);
    [[nodiscard]] virtual HRESULT subtractScaled(const clVector* other, clVector* dst, float a, float b);
    // this = a * this + s * other and second = a * second - s * secondOther,
    // s on the device, with the bits of addMultiplied(other, this, a, s) and
    // second->subtractMultiplied(secondOther, second, a, s): one pass that
    // writes both where the device draws into two targets at once, else
    // those two passes. Every input is read as it was before the call, so
    // this and second must be distinct, other must not be second and
    // secondOther must not be this. When the pass fails neither changes.
    [[nodiscard]] virtual HRESULT addAndSubtractMultiplied(const clVector* other, clVector* second,
                                             const clVector* secondOther, float a,
                                             const clFloat* s);
    // this = a * this + s * other, s on the device, written into this and
    // into `copy` (another vector of this shape) in one pass where the device
    // draws into two targets, else addMultiplied and a copy. When a pass
    // fails this keeps its values.
    [[nodiscard]] HRESULT addMultipliedAndCopy(const clVector* other, float a, const clFloat* s,
                                               clVector* copy);
    [[nodiscard]] virtual HRESULT combine(int mode, const clVector* other, clVector* dst, float a, float b);

    // This vector takes the values of `source`, another vector of this shape,
    // without a pass: both read one texture until either is written, when
    // the one written takes a texture of its own (the other keeps the
    // values). This vector's own texture goes back to the pool.
    [[nodiscard]] HRESULT share(clVector* source);
    // Gives the vector a texture no other vector reads, before a write
    // straight into it that replaces every value (clear, assign, setData and
    // the like). A vector whose texture is its own keeps it.
    [[nodiscard]] HRESULT prepareWriteInPlace();

    // Another created vector of this context with a texture of this size and
    // format.
    bool sameShape(const clVector* other) const;
    // The context the vector was made on (null before create).
    clContext* context() const { return context_; }

    // ---- the write protocol
    virtual IDirect3DSurface9* getSurface();
    // Takes the context's shared effect (the first vector loads it); on
    // failure the vector keeps none (the context's firstError says why).
    [[nodiscard]] virtual HRESULT loadEffect();

    // ---- the halving machinery of the reductions
    virtual void halveQuadX(clQuadVertex quad[4]);
    virtual void halveQuadY(clQuadVertex quad[4]);
    virtual void halveQuad(clQuadVertex quad[4]);
    // Halving passes in both directions while both sides of the region exceed
    // 2, then in the one direction that still does (a one-component vector
    // orders them as the four-component one of its cells would:
    // cl_vector_reduction.cpp); reduceX and reduceY fold one way while that
    // side exceeds 2. Each pass carries out up to foldLevelsPerPass halvings,
    // with the sums of as many single passes. Each returns the first failing
    // pass; the passes after it are not drawn.
    [[nodiscard]] virtual HRESULT reduceSquare();
    [[nodiscard]] virtual HRESULT reduceX(clQuadVertex quad[4]);
    [[nodiscard]] virtual HRESULT reduceY(clQuadVertex quad[4]);
    // The final pass into a 1 x 1 target: the at most 2 x 2 texels left
    // (pass 1 adds a four-component sum's channels, pass 0 keeps them).
    [[nodiscard]] virtual HRESULT reduceLast(IDirect3DSurface9* target, UINT pass);
    [[nodiscard]] virtual HRESULT reduceInto(IDirect3DSurface9* target) = 0;
    virtual float readScalar(IDirect3DSurface9* target) = 0;

    // Binds scratch target 0 as render target 0. On failure nothing is bound
    // and the scratch target is given back: the caller must not draw.
    [[nodiscard]] HRESULT beginTarget();
    // Binds the saved target again and adopts the freshly written texture.
    // A failed `drawn` (the result of the pass in between) gives the scratch
    // target back instead, and the vector keeps its values.
    [[nodiscard]] HRESULT endTarget(HRESULT drawn = S_OK);
    // beginTarget, `pass` of `technique` over the screen quad (or `geometry`),
    // endTarget; by default with the vectors' own effect. Any failing step is
    // returned and leaves the vector as it was.
    [[nodiscard]] HRESULT writePass(D3DXHANDLE technique, UINT pass);
    [[nodiscard]] HRESULT writePass(ID3DXEffect* effect, D3DXHANDLE technique, UINT pass);
    [[nodiscard]] HRESULT writePass(ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                      const clGeometry& geometry);
    // The same for a pass with two outputs over the screen quad: colour
    // output 0 into this vector and output 1 into `second`, of this one's
    // size and format. When any step fails both keep their values.
    [[nodiscard]] HRESULT writePassWith(clVector* second, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass);

    // The shared effect and its handles, looked up once by the first vector.
    struct Effect : clEffectHandles {
        const wchar_t* fileName() const override { return L"clVector.fx"; }
        void names(std::vector<EffectName>* techniques,
                   std::vector<EffectName>* parameters) override;
        D3DXHANDLE fMultiply, fMultiply2, f4TexShift, fShift, fSize, tVector, tVector2, tLastPass,
            tLastPass2, tMultiply, f4ReduceFold;
        D3DXHANDLE tMultiplyScal, tVectorAdd, tVectorMultiply, tReduceAddFirst, tReduceAddRest,
            tReduceAddRestX, tReduceAddRestY, tReduceFinal, tVectorMultiplyMatAllCases,
            tVectorMultiplyMatAllCases_noadd, tUnpackVector, tPackVector, tReduceAddFirstX,
            tReduceAddFirstY, tReduceAddRestOdd, tReduceAddRestXOdd, tReduceAddRestYOdd;
        // Passes of 2 or 3 halvings: [levels - 2][both, x, y][rest, first][plain, odd].
        D3DXHANDLE f4FoldLevel[3];
        D3DXHANDLE f4FinalLevel, f4FinalMode, f4FinalEnding, tScalar;
        D3DXHANDLE tReduceFold[2][3][2][2];
    };
    // The context's shared effect; valid while the vector is created.
    Effect& effectHandles() const { return *effect_; }
    static constexpr int kMaxFoldLevels = clContext::kMaxFoldLevels;

    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DTexture9* texture = nullptr;
    int pingPong = 0;
    int width = 0;
    int height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    int poolIndex = -1;
    float sizeInfo[4] = {};
    int scratchIndex[2] = {-1, -1};
    IDirect3DTexture9* scratchTexture[2] = {};
    IDirect3DSurface9* scratchSurface[2] = {};
    IDirect3DSurface9* surface = nullptr;

protected:
    clVector() = default;
    bool created() const { return texture != nullptr; }
    // S_OK for a created vector called on its context's thread, else why not.
    [[nodiscard]] HRESULT ready() const;
    // Why the pool could not provide a texture.
    HRESULT poolFailure() const;
    IDirect3DDevice9* device() const { return context_->device(); }
    clTexturePool& pool() const { return context_->pool(); }

    clContext* context_ = nullptr;
    Effect* effect_ = nullptr;
    // The write protocol over this vector and its scratch target 0.
    clWriteTarget writeTarget();
    // After a write: a vector that wrote while it shared its entry keeps the
    // fresh target's entry.
    HRESULT followWrite(HRESULT written);
    // Runs a reduction into a 1 x 1 target: sum when other is null, else dot.
    [[nodiscard]] HRESULT reduceTo(const clVector* other, IDirect3DSurface9* target, bool intoClFloat);
    float valueOf(const clVector* other);
public:
    // One halving: from the region (fromWidth, fromHeight) with fold offsets
    // (offsetX, offsetY) in texels, 0 where it does not fold.
    struct FoldLevel {
        int fromWidth, fromHeight, offsetX, offsetY;
    };

protected:
    enum class Fold { none, square, x, y };
    // What the final pass of a reduction writes into its 1 x 1 target(s).
    struct FinalPass {
        IDirect3DSurface9* target = nullptr;
        bool channels = false;  // a four-component sum adds its channels
        // None: the sum into target. With ratioTarget null: scalar / sum into
        // target; else the sum into target and sum / scalar into ratioTarget.
        const clFloat* scalar = nullptr;
        IDirect3DSurface9* ratioTarget = nullptr;
    };
    [[nodiscard]] HRESULT reduceTo(const clVector* other, const FinalPass& final);
    // The folds, the last of them in the final pass where it has room for
    // the final level; else the final pass on its own.
    [[nodiscard]] HRESULT foldAndFinish(const FinalPass& final);
    // The final pass into its target(s), after `below` halvings (levels)
    // in the directions given, drawn in the same pass.
    [[nodiscard]] HRESULT finalPass(const FinalPass& final, const FoldLevel* levels, int below,
                                    bool foldsX, bool foldsY);
    // The texels a fold keeps together: 2 for one cell a texel (a pair of
    // cells, as four-component texels hold them), 1 for four.
    virtual int foldUnit() const = 0;
    // The offset of a fold of `extent` texels, which is the folded extent.
    int foldOffset(int extent) const;
    // The next fold of the schedule (oneWay none), or the next in the one
    // direction oneWay (x or y); none when there is no more.
    Fold nextFold(Fold oneWay) const;
    // Those folds from the present region, grouped into passes.
    // With a final pass given, the last group of folds that leaves room
    // takes the final level too and draws it (finalDrawn_ says so).
    [[nodiscard]] HRESULT runFolds(clQuadVertex quad[4], Fold oneWay,
                                   const FinalPass* final = nullptr);
    // One pass of `count` halvings whose new region the quad covers.
    [[nodiscard]] HRESULT foldPass(const clQuadVertex quad[4], const FoldLevel* levels, int count);
    [[nodiscard]] HRESULT halvingPass(const clQuadVertex quad[4], const FoldLevel& level);
    [[nodiscard]] HRESULT multiLevelPass(const clQuadVertex quad[4], const FoldLevel* levels, int count);
    // Sets f4FoldLevel1..count from the levels; whether any reaches past its
    // region (the pass must guard its reads).
    bool bindFoldLevels(const FoldLevel* levels, int count);
    // The halvings the next pass may carry out.
    int levelsThisPass() const;
    // A created scalar of this vector's context.
    bool onContext(const clFloat* s) const;
    // dst = a * this + s * other (pass 1) or a * this - s * other (pass 2), s
    // on the device.
    [[nodiscard]] HRESULT weightedByScalar(const clVector* other, clVector* dst, float a,
                                           const clFloat* s, UINT pass);
    // `pass` of `technique` over `count` primitives from user memory.
    [[nodiscard]] HRESULT drawPrimitives(D3DXHANDLE technique, D3DPRIMITIVETYPE type, UINT count,
                           const clQuadVertex* vertices, UINT pass);
    // One diagonal pass: dst = [dst +] factor * this_i * x_(i + shift). Shift 0
    // with pass 0 is the unshifted pass 4; otherwise `pass` of the technique
    // with fSize set (pass 0: one component, drawn as the quads of the shift).
    [[nodiscard]] HRESULT diagonalProduct(const clVector* x, clVector* dst, float factor, int shift, UINT pass,
                            bool accumulate);

private:
    uint64_t contextSerial_ = 0;  // context_ as it was made, to tell whether it lives
    int regionWidth_ = 0;         // texels still to be folded by a reduction
    int regionHeight_ = 0;
    bool readingVectors_ = false; // the next reduction pass reads the vectors themselves
    bool dotProduct_ = false;     // the reduction forms products in its first pass
    bool finalDrawn_ = false;     // the last fold pass drew the final level
};

class clVector1 : public clVector {
public:
    clVector1(IDirect3DDevice9* device, int w, int h, bool staticData);
    clVector1(clContext& context, int w, int h, bool staticData);
    clVector1() = default;  // no storage until create

    int getSize() override { return width * height; }
    int getWidth() override { return width; }
    int getHeight() override { return height; }
    [[nodiscard]] HRESULT reduceInto(IDirect3DSurface9* target) override;
    float readScalar(IDirect3DSurface9* target) override;
    int foldUnit() const override { return 2; }

    // this is a matrix diagonal d: dst_i = [dst_i +] factor * d_i * x_(i + shift)
    [[nodiscard]] virtual HRESULT multiplyDiagonalAdd(const clVector* x, clVector* dst, float factor, int shift);
    [[nodiscard]] virtual HRESULT multiplyDiagonal(const clVector* x, clVector* dst, float factor, int shift);
};

class clVector4 : public clVector {
public:
    // A logical size of w x h gives a texture of w/2 x h/2 texels.
    clVector4(IDirect3DDevice9* device, int w, int h, bool staticData);
    clVector4(clContext& context, int w, int h, bool staticData);
    clVector4() = default;  // no storage until create

    int getSize() override { return 4 * width * height; }
    int getWidth() override { return 2 * width; }
    int getHeight() override { return 2 * height; }
    [[nodiscard]] HRESULT reduceInto(IDirect3DSurface9* target) override;
    float readScalar(IDirect3DSurface9* target) override;
    int foldUnit() const override { return 1; }

    // Shifted products take the caller's pass: pass 1 shifts in element order
    // (four per texel); shift 0 with pass 0 is the unshifted product.
    [[nodiscard]] virtual HRESULT multiplyDiagonalAdd(const clVector* x, clVector* dst, float factor, int shift,
                                        UINT pass);
    [[nodiscard]] virtual HRESULT multiplyMainDiagonalAdd(const clVector* x, clVector* dst, float factor);
    [[nodiscard]] virtual HRESULT multiplyDiagonal(const clVector* x, clVector* dst, float factor, int shift,
                                     UINT pass);
    [[nodiscard]] virtual HRESULT multiplyMainDiagonal(const clVector* x, clVector* dst, float factor);
    // dst, src: a one-component vector of this vector's logical size, or of
    // one cell less on a side (a grid of odd side, whose last texel column or
    // row holds cells beyond it: packing writes 0 there).
    [[nodiscard]] virtual HRESULT unpackTo(clVector* dst);
    [[nodiscard]] virtual HRESULT packFrom(const clVector* src);
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clVector;
using ondivex::clVector1;
using ondivex::clVector4;
