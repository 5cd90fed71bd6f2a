#include "water_simulation.h"

HRESULT WaterSimulation::build(IDirect3DDevice9* device, int w, int h, const WaterParameters& p) {
    if (!clPool || w < 1 || h < 1) return D3DERR_INVALIDCALL;
    // As many targets of each key as the step ever holds at once, so that the
    // step creates no texture.
    clPool->reserve(w, h, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 6);
    clPool->reserve(w, h, D3DFMT_R32F, 0, 5);
    clPool->reserve(w, h, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 3);
    clPool->reserve(1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 5);
    clPool->reserve(1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 1);
    HRESULT hr = clPool->allocatePending(false);
    if (FAILED(hr)) return hr;

    auto first = [&hr](HRESULT result) {
        if (FAILED(result) && SUCCEEDED(hr)) hr = result;
    };
    rightHandSide = new clCrNiVector(device, w, h, false);
    first(rightHandSide->texture ? S_OK : clPool->lastFailure());
    rightHandSide->setParameters(p.timeStep, p.velocity, p.spacingX, p.spacingY);
    rightHandSide->setDamping(p.damping);
    auto* matrix = new clStencilMatrix(device, w, h, p.timeStep, p.velocity, p.spacingX, p.spacingY);
    first(matrix->diagonals ? S_OK : clPool->lastFailure());
    nextHeights = new clVector1(device, w, h, false);
    first(nextHeights->clear());
    solver = new clConjGradSolver(matrix, nextHeights, rightHandSide, 1);
    previousHeights = new clVector1(device, w, h, false);
    first(previousHeights->clear());
    currentHeights = new clVector1(device, w, h, false);
    first(currentHeights->clear());
    // A library effect that could not be loaded is the cause of whatever failed.
    return FAILED(clEffectError().result) ? clEffectError().result : hr;
}

void WaterSimulation::step(int iterations) {
    rightHandSide->computeRHS(previousHeights, currentHeights);
    solver->solve(iterations);
    previousHeights->assign(currentHeights);
    currentHeights->assign(nextHeights);
}

void WaterSimulation::setVelocity(float velocity) {
    if (!solver) return;
    static_cast<clStencilMatrix*>(solver->matrix)->setVelocity(velocity);
    rightHandSide->setVelocity(velocity);
}

void WaterSimulation::setDamping(float damping) {
    if (rightHandSide) rightHandSide->setDamping(damping);
}

void WaterSimulation::release() {
    delete solver;  // with the matrix, the next level and the right-hand side
    solver = nullptr;
    nextHeights = nullptr;
    rightHandSide = nullptr;
    delete currentHeights;
    currentHeights = nullptr;
    delete previousHeights;
    previousHeights = nullptr;
}
