// The figures of the water that a study of it reads: the extremes, the mean
// and volume of the heights, and the energy that the implicit step keeps.
//
// Heights are in cells and time in steps. The step solves
//   (I + e·K)·u⁺ = 2·u − (I + e·K)·u⁻ − (g·I + n·K)·(u − u⁻),
// with u⁻, u, u⁺ three successive levels, K = −L the five-point stencil's
// negative (heights beyond the grid 0), e = velocity²/2 the coupling and g, n
// the damping's friction and viscosity. Taking the dot product with u⁺ − u⁻
// shows that
//   E = ½·|u − u⁻|² + ½·e·(uᵀK u + u⁻ᵀK u⁻)
// of two successive levels stays the same from step to step when g = n = 0,
// and falls by ½·(u − u⁻)ᵀ(g·I + n·K)(u⁺ − u⁻ + u − u⁻) otherwise. Both
// terms are sums of squares: uᵀK u = Σ over neighbouring cells (u_i − u_j)²
// + Σ over cells (4 − their neighbours on the grid)·u_i². The first term is
// the kinetic energy, the second the potential one averaged over the levels.
#pragma once

struct WaterFigures {
    double lowest = 0, highest = 0;
    double mean = 0, volume = 0;  // volume: the sum of the heights (cells³)
    double energy = 0;
};

// `current` and `previous`: width·height heights, row 0 first. Computed in
// double precision.
WaterFigures waterFigures(int width, int height, double coupling, const float* current,
                          const float* previous);
