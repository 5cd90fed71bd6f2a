// Two systems on two devices, each solved to a tolerance with the library's
// conjugate-gradient solver and checked on the processor in double precision:
//   - the Poisson problem −Δu = f on a 48 × 48 grid, u = 0 beyond its edges,
//     its five-point Laplacian stored by diagonals (4 on the diagonal, −1 for
//     each neighbour; texel i of the diagonal with shift s holds the entry of
//     row i and column i + s, 0 where that column is no neighbour);
//   - the water's implicit step (I − e·L)·x = b on a 40 × 32 grid, the
//     library's stencil matrix.
// Each device has a library context of its own, made on this thread, and the
// two solves run by turns, a few iterations a call, each going on where its
// last call stopped. Every failure is reported: a device or an effect that
// is missing (the library's message; exit code 2), a pass that fails (its
// result's name), a solve that does not converge (its status), and a
// residual that the processor finds larger than the solver said.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gpu_core/cl_library.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "platform/d3d9/headless.h"

// A program that also talks to an X server includes X11 beside the library,
// in either order: the library's names live in namespace ondivex and its
// headers define no macros, so X11's BOOL and the library's do not meet.
#include <X11/Xlib.h>
#include <X11/Xmd.h>
static_assert(sizeof(BOOL) == 1 && sizeof(ondivex::BOOL) == 4, "X11's BOOL beside the library's");

namespace cl = ondivex;
using ondivex::FAILED;
using ondivex::SUCCEEDED;

namespace {

// Float vectors hold the solution to about 6e-8 of its size, which bounds
// the true residual at roughly that times the condition number (about a
// thousand here): 1e-4 is a tolerance float can keep.
constexpr float kTolerance = 1e-4f;

// One system: its grid, the matrix's entry in row i and column i + shift for
// the shifts −w, −1, 0, 1, w, and the right-hand side.
struct System {
    const char* name;
    int w, h;
    double main, off;  // the diagonal and the coupling to each neighbour

    int cells() const { return w * h; }
    double entry(int i, int shift) const {
        if (shift == 0) return main;
        const int column = i + shift;
        if (column < 0 || column >= cells()) return 0.0;
        if ((shift == 1 || shift == -1) && column / w != i / w) return 0.0;
        return off;
    }
    std::vector<float> rightHandSide() const {
        std::vector<float> f((size_t)cells());
        for (int i = 0; i < cells(); ++i) {
            const double x = (i % w + 0.5) / w, y = (i / w + 0.5) / h;
            f[(size_t)i] = (float)(std::exp(-60 * ((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4))) -
                                   0.5 * std::exp(-80 * ((x - 0.7) * (x - 0.7) + (y - 0.6) * (y - 0.6))));
        }
        return f;
    }
    // |f − A·u| / |f| in double precision.
    double relativeResidual(const std::vector<float>& u, const std::vector<float>& f) const {
        double r2 = 0, f2 = 0;
        for (int i = 0; i < cells(); ++i) {
            double au = 0;
            for (int shift : {-w, -1, 0, 1, w}) {
                const double a = entry(i, shift);
                if (a != 0.0) au += a * u[(size_t)(i + shift)];
            }
            r2 += (f[(size_t)i] - au) * (f[(size_t)i] - au);
            f2 += (double)f[(size_t)i] * f[(size_t)i];
        }
        return std::sqrt(r2 / f2);
    }
};

// A device, its library context and one solver on them.
struct Solve {
    const System& system;
    cl::IDirect3DDevice9* device = nullptr;
    std::unique_ptr<cl::clContext> context;
    std::unique_ptr<cl::clConjGradSolver> solver;
    std::vector<float> f;

    explicit Solve(const System& s) : system(s), f(s.rightHandSide()) {}
    ~Solve() {
        solver.reset();   // the objects first,
        context.reset();  // then the context,
        if (device) device->Release();  // then the device
    }

    // The device, the context and the solver with its matrix, x = 0 and f.
    // On failure says why and returns the exit code.
    int build(bool stencil) {
        std::string reason;
        if (FAILED(cl::createHeadlessDevice(64, 64, &device, &reason))) {
            std::fprintf(stderr, "poisson_solve: no device: %s\n", reason.c_str());
            return 2;
        }
        cl::HRESULT hr = cl::clContext::create(device, &context);
        if (FAILED(hr)) {
            std::fprintf(stderr, "poisson_solve: no library context: %s\n", cl::clResultName(hr));
            return 1;
        }
        cl::clDiagMatrix* matrix = nullptr;
        if (stencil) {
            // e = timeStep²·velocity²/(2·spacing²): the velocity that gives -off.
            matrix = new cl::clStencilMatrix(*context, system.w, system.h, 1.0f,
                                             (float)std::sqrt(-2.0 * system.off), 1.0f, 1.0f);
        } else {
            matrix = new cl::clDiagMatrix(*context, system.w, system.h);
            hr = fillByDiagonals(matrix);
        }
        auto* x = new cl::clVector1(*context, system.w, system.h, false);
        auto* b = new cl::clVector1(*context, system.w, system.h, false);
        if (SUCCEEDED(hr)) hr = x->clear();
        if (SUCCEEDED(hr)) hr = b->setData(f.data());
        solver = std::make_unique<cl::clConjGradSolver>(matrix, x, b, 1);
        // An effect that could not be loaded is the cause of whatever failed.
        if (FAILED(context->firstError().result)) {
            std::fprintf(stderr, "poisson_solve: %s\n", context->firstError().message.c_str());
            return 2;
        }
        if (FAILED(hr) || !solver->usable()) {
            std::fprintf(stderr, "poisson_solve: the %s cannot be set up on the device: %s\n",
                         system.name, cl::clResultName(FAILED(hr) ? hr : cl::D3DERR_INVALIDCALL));
            return 1;
        }
        solver->setTolerance(kTolerance);
        solver->setMaxIterations(25);  // a call's share; the next goes on from there
        return 0;
    }

    // Offsets are stored biased by the dimension, so none is negative.
    cl::HRESULT fillByDiagonals(cl::clDiagMatrix* matrix) const {
        const int d = system.cells(), shifts[] = {-system.w, -1, 0, 1, system.w};
        int offsets[5];
        for (int k = 0; k < 5; ++k) offsets[k] = d + shifts[k];
        cl::HRESULT hr = matrix->setDiagonals(offsets, 5);
        for (int k = 0; k < 5 && SUCCEEDED(hr); ++k) {
            std::vector<float> diagonal((size_t)d);
            for (int i = 0; i < d; ++i) diagonal[(size_t)i] = (float)system.entry(i, shifts[k]);
            hr = matrix->getDiagonal(offsets[k])->setData(diagonal.data());
        }
        return hr;
    }
};

}  // namespace

int main() {
    const System poisson{"48 x 48 Poisson problem", 48, 48, 4.0, -1.0};
    const System water{"40 x 32 water step (e = 3)", 40, 32, 13.0, -3.0};
    Solve solves[2] = {Solve(poisson), Solve(water)};
    for (int s = 0; s < 2; ++s)
        if (const int code = solves[s].build(s == 1)) return code;

    // By turns until both have stopped: each call runs at most its cap.
    cl::clSolveStatus status[2] = {cl::clSolveStatus::capReached, cl::clSolveStatus::capReached};
    for (int round = 0; round < 100; ++round) {
        bool going = false;
        for (int s = 0; s < 2; ++s) {
            if (status[s] != cl::clSolveStatus::capReached) continue;
            status[s] = solves[s].solver->solveToTolerance();
            going = going || status[s] == cl::clSolveStatus::capReached;
        }
        if (!going) break;
    }

    int result = 0;
    for (int s = 0; s < 2; ++s) {
        Solve& solve = solves[s];
        cl::clConjGradSolver& solver = *solve.solver;
        if (status[s] != cl::clSolveStatus::converged) {
            std::fprintf(stderr, "poisson_solve: the %s did not converge: %s after %d iterations "
                                 "(residual %g, %s)\n",
                         solve.system.name, cl::clSolveStatusName(status[s]), solver.iterations(),
                         (double)solver.error(), cl::clResultName(solver.result()));
            result = 1;
            continue;
        }
        std::vector<float> u((size_t)solve.system.cells());
        const cl::HRESULT hr = solver.x->getData(u.data());
        if (FAILED(hr)) {
            std::fprintf(stderr, "poisson_solve: the %s's solution cannot be read back: %s\n",
                         solve.system.name, cl::clResultName(hr));
            result = 1;
            continue;
        }
        // The solver stops on its recurrence's residual, which in float
        // drifts from the true one; at this tolerance the true one stays
        // within twice it.
        const double residual = solve.system.relativeResidual(u, solve.f);
        std::printf("%s: converged in %d iterations, residual %.2g (the processor finds %.2g)\n",
                    solve.system.name, solver.iterations(), (double)solver.error(), residual);
        if (!(residual <= 2 * kTolerance)) {
            std::fprintf(stderr, "poisson_solve: the %s's true residual %g exceeds %g\n",
                         solve.system.name, residual, 2.0 * kTolerance);
            result = 1;
        }
    }
    return result;
}
