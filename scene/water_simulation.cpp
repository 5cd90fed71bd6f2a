#include "water_simulation.h"

#include <utility>

namespace {

// The texels of a packed level: 2 x 2 cells each, rounded up.
clTextureKey packedKey(int w, int h) {
    return {(w + 1) / 2, (h + 1) / 2, D3DFMT_A32B32G32R32F, D3DUSAGE_RENDERTARGET};
}

}  // namespace

clVector* WaterSimulation::newLevel(IDirect3DDevice9* device) const {
    if (packed()) return new clVector4(device, width_ + width_ % 2, height_ + height_ % 2, false);
    return new clVector1(device, width_, height_, false);
}

HRESULT WaterSimulation::build(IDirect3DDevice9* device, int w, int h, const WaterParameters& p) {
    if (!clPool || w < 1 || h < 1) return D3DERR_INVALIDCALL;
    if (p.layout != kOneCellLayout && p.layout != kPackedLayout) return D3DERR_INVALIDCALL;
    width_ = w;
    height_ = h;
    layout_ = p.layout;
    // As many targets of each key as the step ever holds at once, so that the
    // step creates no texture: seven vectors (the three levels, the
    // right-hand side and the solver's three) and two scratch targets; and
    // the solver's four scalars with one scratch target. Nothing else: the
    // matrix stores no diagonals, and the one-component vectors that carry
    // packed heights to and from the processor are made when asked for.
    const clTextureKey level = packed() ? packedKey(w, h)
                                        : clTextureKey{w, h, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
    clPool->reserve(level.width, level.height, level.format, level.usage, 9);
    clPool->reserve(1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 5);
    HRESULT hr = clPool->allocatePending(false);
    if (FAILED(hr)) return hr;

    auto first = [&hr](HRESULT result) {
        if (FAILED(result) && SUCCEEDED(hr)) hr = result;
    };
    if (packed())
        rightHandSide = new clCrNiVector4(device, w, h, false);
    else
        rightHandSide = new clCrNiVector(device, w, h, false);
    clVector& rhs = rightHandSide->vector();
    first(rhs.texture ? S_OK : clPool->lastFailure());
    rightHandSide->setParameters(p.timeStep, p.velocity, p.spacingX, p.spacingY);
    rightHandSide->setDamping(p.damping);
    auto* matrix = new clStencilMatrix(device, w, h, p.timeStep, p.velocity, p.spacingX, p.spacingY);
    nextHeights = newLevel(device);
    first(nextHeights->clear());
    first(matrix->multiplies(nextHeights) ? S_OK : D3DERR_INVALIDCALL);
    solver = new clConjGradSolver(matrix, nextHeights, &rhs, packed() ? 0 : 1);
    previousHeights = newLevel(device);
    first(previousHeights->clear());
    currentHeights = newLevel(device);
    first(currentHeights->clear());
    // A library effect that could not be loaded is the cause of whatever failed.
    return FAILED(clEffectError().result) ? clEffectError().result : hr;
}

// The time levels move by handle: the old previous level becomes the new
// current one, which the solve leaves sharing the texture of the solution
// it keeps as the next solve's start (a drop on the current level then
// gives it a texture of its own; the start must not take drops).
HRESULT WaterSimulation::step(int iterations) {
    if (!solver) return D3DERR_INVALIDCALL;
    const HRESULT hr = rightHandSide->computeRHS(previousHeights, currentHeights);
    if (FAILED(hr)) return hr;
    std::swap(previousHeights, currentHeights);
    if (solver->solve(iterations, currentHeights) < iterations || FAILED(solver->result()))
        return solver->result();
    return S_OK;
}

HRESULT WaterSimulation::setVelocity(float velocity) {
    if (!solver) return D3DERR_INVALIDCALL;
    const HRESULT hr = static_cast<clStencilMatrix*>(solver->matrix)->setVelocity(velocity);
    if (SUCCEEDED(hr)) rightHandSide->setVelocity(velocity);
    return hr;
}

void WaterSimulation::setDamping(float damping) {
    if (rightHandSide) rightHandSide->setDamping(damping);
}

HRESULT WaterSimulation::prepareHeightTransfer() {
    if (!built()) return D3DERR_INVALIDCALL;
    if (!packed()) return S_OK;
    clPool->reserve(width_, height_, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 2);
    return clPool->allocatePending(false);
}

HRESULT WaterSimulation::setHeights(clVector* level, const float* values) {
    if (!level || !values) return D3DERR_INVALIDCALL;
    if (!packed()) return level->setData(values);
    clVector1 cells(clDevice, width_, height_, false);
    HRESULT hr = cells.setData(values);
    return FAILED(hr) ? hr : static_cast<clVector4*>(level)->packFrom(&cells);
}

HRESULT WaterSimulation::getHeights(clVector* level, float* values) {
    if (!level || !values) return D3DERR_INVALIDCALL;
    if (!packed()) return level->getData(values);
    clVector1 cells(clDevice, width_, height_, false);
    HRESULT hr = static_cast<clVector4*>(level)->unpackTo(&cells);
    return FAILED(hr) ? hr : cells.getData(values);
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
