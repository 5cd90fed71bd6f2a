// The water's numerical core: the pool reservations, the Crank-Nicolson
// right-hand side and operator, the three height levels and the solver, and
// one implicit step. The scene builds it on every device reset; the headless
// simulator runs it without a window.
//
// The heights and the solver's vectors hold one cell a texel (layout 1) or
// four (layout 4: 2 x 2 cells a texel, a quarter of the texels to read and
// write; a grid of odd side is padded with cells that stay 0). Heights travel
// to and from the processor as W·H floats, row 0 first, in both: setHeights
// and getHeights pack and unpack them on the device.
#pragma once

#include "framework/library_names.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_crni_vector.h"
#include "gpu_solvers/cl_stencil_matrix.h"

// The damping the program and the simulator start with: at 30 steps a second
// a click's rings stay clear for seconds and the pool is calm again within
// half a minute.
constexpr float kDefaultDamping = 0.008f;
// Above it the damping of grid-scale ripples overshoots and the step is no
// longer stable at the lowest velocity.
constexpr float kMaxDamping = 0.05f;

// The layouts of the heights: one cell a texel, or 2 x 2.
constexpr int kOneCellLayout = 1;
constexpr int kPackedLayout = 4;
// The faster on the software rasteriser.
constexpr int kDefaultLayout = kPackedLayout;

struct WaterParameters {
    float timeStep = 1.0f;
    float velocity = 0.3f;
    float spacingX = 1.0f;
    float spacingY = 1.0f;
    float damping = kDefaultDamping;
    int layout = kDefaultLayout;
};

class WaterSimulation {
public:
    WaterSimulation() = default;
    WaterSimulation(const WaterSimulation&) = delete;
    WaterSimulation& operator=(const WaterSimulation&) = delete;
    ~WaterSimulation() { release(); }

    // Reserves and creates every pool texture the step takes, then the
    // objects, with flat water. The library must be up (clInitDevice). Returns
    // the first failure (an unknown layout is D3DERR_INVALIDCALL); what was
    // made is released by release().
    [[nodiscard]] HRESULT build(IDirect3DDevice9* device, int width, int height,
                                const WaterParameters& p);
    // One implicit step: the right-hand side from the previous and current
    // levels, `iterations` conjugate-gradient iterations from the last
    // solution, then previous <- current and current <- next. The first
    // failing pass ends it and is returned.
    [[nodiscard]] HRESULT step(int iterations);
    // The operator's coefficients for the new velocity; when their upload
    // fails the operator keeps the old ones and the failure is returned.
    [[nodiscard]] HRESULT setVelocity(float velocity);
    void setDamping(float damping);
    // Makes the one-component targets through which packed heights travel
    // to and from the processor (setHeights, getHeights make them on first
    // use otherwise), so that a grid whose heights cannot travel fails here.
    // One cell a texel needs none. Returns the pool's failure.
    HRESULT prepareHeightTransfer();
    // One level's heights from or to W·H floats, row 0 first.
    [[nodiscard]] HRESULT setHeights(clVector* level, const float* values);
    [[nodiscard]] HRESULT getHeights(clVector* level, float* values);
    // Deletes the objects (the solver with its matrix, next level and
    // right-hand side); the library's pool stays.
    void release();
    bool built() const { return solver != nullptr; }
    int layout() const { return layout_; }
    bool packed() const { return layout_ == kPackedLayout; }

    clCrNiTerms* rightHandSide = nullptr;  // owned by the solver
    clVector* nextHeights = nullptr;       // owned by the solver
    clConjGradSolver* solver = nullptr;
    clVector* previousHeights = nullptr;
    clVector* currentHeights = nullptr;

private:
    // A level of this grid in the layout.
    clVector* newLevel(IDirect3DDevice9* device) const;

    int width_ = 0, height_ = 0;
    int layout_ = kDefaultLayout;
};
