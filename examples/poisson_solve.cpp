// Solves the Poisson problem −Δu = f on a square grid with u = 0 beyond its
// edges, with the library's conjugate-gradient solver, and compares the
// solution with a conjugate-gradient solve on the processor in double
// precision. Without the library's effects it prints the library's message
// and ends with exit code 2.
//
// The matrix is the five-point Laplacian (4 on the diagonal, −1 for each
// neighbour) stored by diagonals: texel i of the diagonal with shift s holds
// the entry of row i and column i + s, 0 where that column is not a
// neighbour (across the grid's left or right edge, or outside it).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gpu_core/cl_library.h"
#include "gpu_core/cl_vector.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "platform/d3d9/headless.h"

// The library's names are in namespace ondivex.
using namespace ondivex;

namespace {

constexpr int side = 32;
constexpr int cells = side * side;

// The matrix's entry in row i, column i + shift, for shift −side, −1, 0, 1, side.
double laplacianEntry(int i, int shift) {
    if (shift == 0) return 4.0;
    const int column = i + shift;
    if (column < 0 || column >= cells) return 0.0;
    if ((shift == 1 || shift == -1) && column / side != i / side) return 0.0;
    return -1.0;
}

std::vector<double> applyLaplacian(const std::vector<double>& u) {
    std::vector<double> out(cells, 0.0);
    for (int i = 0; i < cells; ++i)
        for (int shift : {-side, -1, 0, 1, side}) {
            const double entry = laplacianEntry(i, shift);
            if (entry != 0.0) out[i] += entry * u[i + shift];
        }
    return out;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (int i = 0; i < cells; ++i) s += a[i] * b[i];
    return s;
}

// Plain conjugate gradients from zero until the residual is 1e-12 of f.
std::vector<double> solveOnProcessor(const std::vector<double>& f) {
    std::vector<double> u(cells, 0.0), r = f, p = f;
    double rho = dot(r, r);
    const double stop = 1e-24 * rho;
    for (int k = 0; k < 10 * cells && rho > stop; ++k) {
        const std::vector<double> q = applyLaplacian(p);
        const double alpha = rho / dot(p, q);
        for (int i = 0; i < cells; ++i) u[i] += alpha * p[i], r[i] -= alpha * q[i];
        const double rhoNew = dot(r, r);
        for (int i = 0; i < cells; ++i) p[i] = r[i] + rhoNew / rho * p[i];
        rho = rhoNew;
    }
    return u;
}

}  // namespace

int main() {
    IDirect3DDevice9* device = nullptr;
    std::string reason;
    if (FAILED(createHeadlessDevice(64, 64, &device, &reason))) {
        std::fprintf(stderr, "poisson_solve: no device: %s\n", reason.c_str());
        return 1;
    }
    if (FAILED(clInitDevice(device))) {
        std::fprintf(stderr, "poisson_solve: the library could not start on the device\n");
        device->Release();
        return 1;
    }

    // A source of two blobs of opposite sign.
    std::vector<float> f(cells);
    for (int i = 0; i < cells; ++i) {
        const double x = (i % side + 0.5) / side, y = (i / side + 0.5) / side;
        f[i] = (float)(std::exp(-60 * ((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4))) -
                       0.5 * std::exp(-80 * ((x - 0.7) * (x - 0.7) + (y - 0.6) * (y - 0.6))));
    }

    // Offsets are stored biased by the dimension, so none is negative.
    const int shifts[] = {-side, -1, 0, 1, side};
    int offsets[5];
    for (int k = 0; k < 5; ++k) offsets[k] = cells + shifts[k];
    auto* matrix = new clDiagMatrix(side, side);
    bool filled = SUCCEEDED(matrix->setDiagonals(offsets, 5));
    for (int k = 0; k < 5 && filled; ++k) {
        std::vector<float> diagonal(cells);
        for (int i = 0; i < cells; ++i) diagonal[i] = (float)laplacianEntry(i, shifts[k]);
        filled = SUCCEEDED(matrix->getDiagonal(offsets[k])->setData(diagonal.data()));
    }
    auto* u = new clVector1(device, side, side, false);
    auto* b = new clVector1(device, side, side, false);
    filled = filled && SUCCEEDED(u->clear()) && SUCCEEDED(b->setData(f.data()));

    // The solver owns the matrix, u and b from here; all its vectors and
    // scalars stay on the device until u is read back.
    const int iterations = 120;
    std::vector<float> gpu(cells);
    bool solved = false;
    {
        clConjGradSolver solver(matrix, u, b, 1);
        solved = filled && solver.usable() && solver.solve(iterations) == iterations &&
                 SUCCEEDED(u->getData(gpu.data()));
    }
    // Without its effects the library creates nothing, and says why.
    const clError error = clEffectError();
    clReleaseDevice();
    device->Release();
    if (FAILED(error.result)) {
        std::fprintf(stderr, "poisson_solve: %s\n", error.message.c_str());
        return 2;
    }
    if (!solved) {
        std::fprintf(stderr, "poisson_solve: the solve on the device failed\n");
        return 1;
    }

    const std::vector<double> cpu = solveOnProcessor(std::vector<double>(f.begin(), f.end()));
    double worst = 0, largest = 0;
    for (int i = 0; i < cells; ++i) {
        worst = std::fmax(worst, std::fabs(gpu[i] - cpu[i]));
        largest = std::fmax(largest, std::fabs(cpu[i]));
    }
    // In float the 120 iterations settle within about 1e-6 of the largest
    // value; 1e-5 leaves room for another rasteriser's rounding, while a solve
    // stopped after 40 or 60 iterations is 1e-3 or 2e-5 away.
    const double relative = worst / largest;
    std::printf("%d x %d Poisson problem, %d iterations: largest |u| %.5f, largest difference "
                "from the processor's solution %.2e (%.2e relative)\n",
                side, side, iterations, largest, worst, relative);
    if (!(relative < 1e-5)) {
        std::fprintf(stderr, "poisson_solve: the device's solution differs\n");
        return 1;
    }
    return 0;
}
