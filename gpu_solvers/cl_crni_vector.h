// The right-hand side of the implicit wave step, rendered into this vector:
// rhs = 2·current − (I − e·L)·last − g·v + n·L·v, heights outside the grid
// counting as zero, so that (I − e·L)·next = rhs advances the heights by one
// step. v = current − last is the surface's vertical velocity; g = damping
// and n = damping · kViscousDamping damp it, the second in proportion to the
// squared wavenumber, so grid-scale ripples die long before the rings do.
// Damping 0 gives the energy-conserving scheme.
#pragma once

#include "gpu_core/cl_vector.h"

class clCrNiVector : public clVector1 {
public:
    clCrNiVector(IDirect3DDevice9* device, int width, int height, bool staticData);
    ~clCrNiVector() override;

    // Must be called before computeRHS or setVelocity.
    void setParameters(float timeStep, float velocity, float spacingX, float spacingY);
    void setVelocity(float velocity);
    // The damping rate per step; 0 conserves the waves' energy. Negative
    // values are taken as 0.
    void setDamping(float damping);
    // last: the previous time level; current: the present one.
    HRESULT computeRHS(const clVector* last, const clVector* current);
    // Both effects, or neither (the failure is returned).
    HRESULT loadEffect() override;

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

    struct Effect {
        ID3DXEffect* effect = nullptr;
        D3DXHANDLE f4Shift, fPreFac, f4Damping, tLast, tCurrent, tCompRHS;
    };
    static Effect rhsEffect;
    static int rhsInstanceCount;

private:
    bool countedRhs_ = false;
};
