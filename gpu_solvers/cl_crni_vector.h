// The right-hand side of the implicit wave step, rendered into this vector:
// rhs = 2·current − (I − e·L)·last, heights outside the grid counting as zero,
// so that (I − e·L)·next = rhs advances the heights by one step.
#pragma once

#include "gpu_core/cl_vector.h"

class clCrNiVector : public clVector1 {
public:
    clCrNiVector(IDirect3DDevice9* device, int width, int height, bool staticData);
    ~clCrNiVector() override;

    // Must be called before computeRHS or setVelocity.
    void setParameters(float timeStep, float velocity, float spacingX, float spacingY);
    void setVelocity(float velocity);
    // last: the previous time level; current: the present one.
    HRESULT computeRHS(const clVector* last, const clVector* current);
    void loadEffect() override;

    float timeStep = 0;
    float velocity = 0;
    float spacingX = 0;
    float spacingY = 0;
    float preFactor = 0;  // the coupling e

    struct Effect {
        ID3DXEffect* effect = nullptr;
        D3DXHANDLE f4Shift, fPreFac, tLast, tCurrent, tCompRHS;
    };
    static Effect rhsEffect;
    static int rhsInstanceCount;

private:
    bool countedRhs_ = false;
};
