// A GPU scalar: one float held as the single texel of a 1 x 1 R32F render
// target from the pool.
//
// Every arithmetic operation is one point drawn into a fresh 1 x 1 pool target,
// which the destination then adopts (its entry and the fresh one swap textures);
// so a destination may also be an operand, and the solver's scalars never
// leave the device. Reductions of vectors render into `surface`, weighted
// vector additions bind `texture`.
//
// The object is A, `other` is B; `dst` receives the result. A scalar
// belongs to the context it was made on (cl_context.h), as vectors do; the
// scalars of a context share one effect, shader/clFloat.fx, and the
// context's point.
//
// A scalar whose texture the device refused has none: `create` says why, and
// every operation that reads or writes it fails without drawing. So does a
// scalar whose effect cannot be loaded; it holds nothing. An operation
// that fails leaves its destination's value unchanged.
#pragma once

#include "cl_library.h"
#include "cl_object.h"

namespace ondivex {

class clFloat : public clObject {
public:
    // On the default context, which must have been made for `device`.
    explicit clFloat(IDirect3DDevice9* device);
    explicit clFloat(clContext& context);
    ~clFloat() override;

    // Takes the scalar's texture from the pool (the constructors ignore the
    // result). On a scalar whose texture the device refused it tries again.
    [[nodiscard]] virtual HRESULT create(IDirect3DDevice9* device);
    [[nodiscard]] virtual HRESULT create(clContext& context);
    [[nodiscard]] virtual HRESULT setValue(float value);
    // The value, or 0 when it cannot be read back.
    virtual float getValue();
    // *out receives the value, or 0 when it cannot be read back.
    [[nodiscard]] virtual HRESULT readValue(float* out);

    [[nodiscard]] virtual HRESULT addScalar(float s, clFloat* dst);                        // A + s
    [[nodiscard]] virtual HRESULT add(clFloat* other, clFloat* dst, float a, float b);     // a·A + b·B
    [[nodiscard]] virtual HRESULT addScalar(float s);
    [[nodiscard]] virtual HRESULT add(clFloat* other, float a, float b);
    [[nodiscard]] virtual HRESULT multiplyScalar(float s, clFloat* dst);                   // s·A
    [[nodiscard]] virtual HRESULT multiply(clFloat* other, clFloat* dst, float a);         // a·A·B
    [[nodiscard]] virtual HRESULT multiplyScalar(float s);
    [[nodiscard]] virtual HRESULT multiply(clFloat* other, float a);
    [[nodiscard]] virtual HRESULT subtractScaledFrom(float s, clFloat* other);             // this = B − s·this
    [[nodiscard]] virtual HRESULT subtract(clFloat* other, clFloat* dst, float a, float b);  // a·A − b·B
    [[nodiscard]] virtual HRESULT subtractScalar(float s);
    [[nodiscard]] virtual HRESULT subtract(clFloat* other, float a, float b);
    [[nodiscard]] virtual HRESULT multiplyOverScalar(float s, clFloat* other);             // this = A·B / s
    [[nodiscard]] virtual HRESULT divide(clFloat* other, clFloat* dst, float a, float b);  // (a·A) / (b·B)
    [[nodiscard]] virtual HRESULT divideScalar(float s);
    [[nodiscard]] virtual HRESULT divide(clFloat* other, float a, float b);
    [[nodiscard]] virtual HRESULT invert(clFloat* dst, float a, float b);                  // b / (a·A)
    [[nodiscard]] virtual HRESULT invert(float a, float b);
    // (a·A) / (b·B), or 0 when b·B is 0.
    [[nodiscard]] virtual HRESULT divideSafe(clFloat* other, clFloat* dst, float a, float b);
    // The value as "%g" in a new 20-character buffer; free it with delete[].
    virtual char* toString();

    // Takes the context's shared effect (the first scalar loads it and looks
    // its handles up). When the effect cannot be loaded or lacks a name the
    // scalar keeps none and the failure is returned (the context's
    // firstError says why).
    [[nodiscard]] HRESULT loadEffect();
    // The context the scalar was made on (null before create).
    clContext* context() const { return context_; }
    // Takes a fresh target from the pool and binds it as render target 0. On
    // failure nothing is held and nothing is bound.
    [[nodiscard]] HRESULT beginTarget();
    // Binds savedTarget again and, when `drawn` and that succeeded, adopts the
    // fresh target (the old texture stays in the other, now free, entry);
    // otherwise the scalar keeps its value.
    [[nodiscard]] HRESULT endTarget(HRESULT drawn);

    IDirect3DSurface9* savedTarget = nullptr;  // render target 0 at create; one reference
    IDirect3DTexture9* texture = nullptr;      // the value, in its red channel; pool-owned
    IDirect3DSurface9* surface = nullptr;      // level 0 of texture
    int poolIndex = -1;                        // the entry reserved at create
    int pendingIndex = -1;                     // the entry an operation in flight writes
    IDirect3DTexture9* pendingTexture = nullptr;
    IDirect3DSurface9* pendingSurface = nullptr;

    struct Effect : clEffectHandles {
        const wchar_t* fileName() const override { return L"clFloat.fx"; }
        void names(std::vector<EffectName>* techniques,
                   std::vector<EffectName>* parameters) override;
        D3DXHANDLE fScalar, tFloatA, tFloatB;
        D3DXHANDLE tMulClFloat, tAddClFloat, tDivClFloat, tDivZClFloat, tInvert, tAddScalar,
            tMultilyScalar;
    };
    // The context's shared effect; valid while the scalar is created.
    Effect& effectHandles() const { return *effect_; }

private:
    // S_OK for a created scalar called on its context's thread, else why not.
    [[nodiscard]] HRESULT ready() const;
    // Another created scalar of this context.
    bool onContext(const clFloat* other) const;
    HRESULT poolFailure() const;
    // One operation: `technique` with fScalar = (x, y, 0, 0), A = this and B =
    // other (when not null), into dst.
    [[nodiscard]] HRESULT runPass(D3DXHANDLE Effect::*technique, float x, float y,
                                  const clFloat* other, clFloat* dst);
    // The write protocol over this scalar and its pending target.
    clWriteTarget writeTarget();

    clContext* context_ = nullptr;
    uint64_t contextSerial_ = 0;  // context_ as it was made, to tell whether it lives
    Effect* effect_ = nullptr;
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clFloat;
