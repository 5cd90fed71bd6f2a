// A GPU scalar: one float held as the single texel of a 1 x 1 R32F render
// target from the pool.
//
// Every arithmetic operation is one point drawn into a fresh 1 x 1 pool target,
// which the destination then adopts (its entry and the fresh one swap textures);
// so a destination may also be an operand, and the solver's scalars never
// leave the device. Reductions of vectors render into `surface`, weighted
// vector additions bind `texture`.
//
// The object is A, `other` is B; `dst` receives the result. All scalars share
// one effect, shader/clFloat.fx, and one point buffer, made by the first
// scalar and released with the last.
//
// A scalar whose texture the device refused has none: `create` says why, and
// every operation that reads or writes it fails without drawing. So does a
// scalar whose effect cannot be loaded; it holds nothing. An operation
// that fails leaves its destination's value unchanged.
#pragma once

#include "cl_library.h"
#include "cl_object.h"

class clFloat : public clObject {
public:
    explicit clFloat(IDirect3DDevice9* device);
    ~clFloat() override;

    // Takes the scalar's texture from the pool (the constructor ignores the
    // result). On a scalar whose texture the device refused it tries again.
    virtual HRESULT create(IDirect3DDevice9* device);
    virtual HRESULT setValue(float value);
    // The value, or 0 when it cannot be read back.
    virtual float getValue();
    // *out receives the value, or 0 when it cannot be read back.
    virtual HRESULT readValue(float* out);

    virtual HRESULT addScalar(float s, clFloat* dst);                        // A + s
    virtual HRESULT add(clFloat* other, clFloat* dst, float a, float b);     // a·A + b·B
    virtual HRESULT addScalar(float s);
    virtual HRESULT add(clFloat* other, float a, float b);
    virtual HRESULT multiplyScalar(float s, clFloat* dst);                   // s·A
    virtual HRESULT multiply(clFloat* other, clFloat* dst, float a);         // a·A·B
    virtual HRESULT multiplyScalar(float s);
    virtual HRESULT multiply(clFloat* other, float a);
    virtual HRESULT subtractScaledFrom(float s, clFloat* other);             // this = B − s·this
    virtual HRESULT subtract(clFloat* other, clFloat* dst, float a, float b);  // a·A − b·B
    virtual HRESULT subtractScalar(float s);
    virtual HRESULT subtract(clFloat* other, float a, float b);
    virtual HRESULT multiplyOverScalar(float s, clFloat* other);             // this = A·B / s
    virtual HRESULT divide(clFloat* other, clFloat* dst, float a, float b);  // (a·A) / (b·B)
    virtual HRESULT divideScalar(float s);
    virtual HRESULT divide(clFloat* other, float a, float b);
    virtual HRESULT invert(clFloat* dst, float a, float b);                  // b / (a·A)
    virtual HRESULT invert(float a, float b);
    // (a·A) / (b·B), or 0 when b·B is 0.
    virtual HRESULT divideSafe(clFloat* other, clFloat* dst, float a, float b);
    // The value as "%g" in a new 20-character buffer; free it with delete[].
    virtual char* toString();

    // Adds one user of the shared effect; the first loads it and looks its
    // handles up. When the effect cannot be loaded or lacks a name nothing is
    // added and the failure is returned (clEffectError says why).
    static HRESULT loadEffect();
    // Takes a fresh target from the pool and binds it as render target 0. On
    // failure nothing is held and nothing is bound.
    HRESULT beginTarget();
    // Binds savedTarget again and, when `drawn` and that succeeded, adopts the
    // fresh target (the old texture stays in the other, now free, entry);
    // otherwise the scalar keeps its value.
    HRESULT endTarget(HRESULT drawn);

    IDirect3DSurface9* savedTarget = nullptr;  // render target 0 at create; one reference
    IDirect3DTexture9* texture = nullptr;      // the value, in its red channel; pool-owned
    IDirect3DSurface9* surface = nullptr;      // level 0 of texture
    int poolIndex = -1;                        // the entry reserved at create
    int pendingIndex = -1;                     // the entry an operation in flight writes
    IDirect3DTexture9* pendingTexture = nullptr;
    IDirect3DSurface9* pendingSurface = nullptr;

    struct Effect {
        ID3DXEffect* effect = nullptr;
        D3DXHANDLE fScalar, tFloatA, tFloatB;
        D3DXHANDLE tMulClFloat, tAddClFloat, tDivClFloat, tDivZClFloat, tInvert, tAddScalar,
            tMultilyScalar;
    };
    static Effect effect;
    static IDirect3DVertexBuffer9* pointBuffer;  // one vertex, (0, 0, 0)
    static int instanceCount;

private:
    // One operation: `technique` with fScalar = (x, y, 0, 0), A = this and B =
    // other (when not null), into dst.
    HRESULT runPass(D3DXHANDLE technique, float x, float y, const clFloat* other, clFloat* dst);
    // The write protocol over this scalar and its pending target.
    clWriteTarget writeTarget();

    bool counted_ = false;  // create succeeded far enough to count in instanceCount
    uint64_t poolSerial_ = 0;  // the pool that poolIndex belongs to
};
