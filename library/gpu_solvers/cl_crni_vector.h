// The right-hand side of the implicit wave step, rendered into a vector:
// rhs = 2·current − (I − e·L)·last − g·v + n·L·v, heights outside the grid
// counting as zero, so that (I − e·L)·next = rhs advances the heights by one
// step. v = current − last is the surface's vertical velocity; g = damping
// and n = damping · kViscousDamping damp it, the second in proportion to the
// squared wavenumber, so grid-scale ripples die long before the rings do.
// Damping 0 gives the energy-conserving scheme.
//
// clCrNiVector holds one cell per texel; clCrNiVector4 four, in the layout
// the stencil matrix's four-component products take (cl_stencil_matrix.h),
// cells past an odd side of the grid written as 0. Both share clCrNiTerms,
// the parameters and the effect.
#pragma once

#include "gpu_core/cl_vector.h"

namespace ondivex {

class clCrNiTerms {
public:
    virtual ~clCrNiTerms() = default;

    // Must be called before computeRHS or setVelocity.
    void setParameters(float timeStep, float velocity, float spacingX, float spacingY);
    void setVelocity(float velocity);
    // The damping rate per step; 0 conserves the waves' energy. Negative
    // values are taken as 0.
    void setDamping(float damping);
    // last: the previous time level; current: the present one; both of this
    // vector's size and layout and neither this vector itself. Parameters
    // whose coupling is not finite (a spacing of 0) draw nothing and give
    // D3DERR_INVALIDCALL.
    [[nodiscard]] virtual HRESULT computeRHS(const clVector* last, const clVector* current) = 0;
    // The vector the right-hand side is rendered into.
    virtual clVector& vector() = 0;

    float timeStep = 0;
    float velocity = 0;
    float spacingX = 0;
    float spacingY = 0;
    float preFactor = 0;  // the coupling e
    float damping = 0;

    // The viscous (wavenumber-squared) share of the damping: n = damping ·
    // kViscousDamping. A ripple of wavenumber k loses about damping · (1 +
    // kViscousDamping · k²) / (1 + e · k²) of its energy per step.
    static constexpr float kViscousDamping = 4.0f;

    struct Effect : clEffectHandles {
        const wchar_t* fileName() const override { return L"clCrNiVector.fx"; }
        void names(std::vector<EffectName>* techniques,
                   std::vector<EffectName>* parameters) override;
        D3DXHANDLE f4Shift, f4Grid, fPreFac, f4Damping, tLast, tCurrent, tCompRHS, tCompRHS4;
    };

protected:
    // After the vector's own effect (its result `vectorEffect`), takes the
    // context's "clCrNiVector.fx" (once). Both effects or neither: when this
    // one fails, the failure is returned and the vector is not created.
    [[nodiscard]] HRESULT acquireRhsEffect(HRESULT vectorEffect);
    // The pass of `technique` straight into the vector's own texture, on a
    // grid of gridWidth x gridHeight cells.
    [[nodiscard]] HRESULT renderRHS(D3DXHANDLE technique, int gridWidth, int gridHeight, const clVector* last,
                      const clVector* current);

    Effect* rhsEffect_ = nullptr;  // the context's
};

class clCrNiVector : public clVector1, public clCrNiTerms {
public:
    clCrNiVector(IDirect3DDevice9* device, int width, int height, bool staticData);
    clCrNiVector(clContext& context, int width, int height, bool staticData);

    [[nodiscard]] HRESULT computeRHS(const clVector* last, const clVector* current) override;
    clVector& vector() override { return *this; }
    [[nodiscard]] HRESULT loadEffect() override;
};

class clCrNiVector4 : public clVector4, public clCrNiTerms {
public:
    // A grid of width x height cells: a texture of (width + 1)/2 x
    // (height + 1)/2 texels.
    clCrNiVector4(IDirect3DDevice9* device, int width, int height, bool staticData);
    clCrNiVector4(clContext& context, int width, int height, bool staticData);

    [[nodiscard]] HRESULT computeRHS(const clVector* last, const clVector* current) override;
    clVector& vector() override { return *this; }
    [[nodiscard]] HRESULT loadEffect() override;

    int gridWidth, gridHeight;
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clCrNiVector;
