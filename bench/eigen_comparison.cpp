// The library's solve to a tolerance beside Eigen's ConjugateGradient, in
// float and in double, on the same systems from x = 0: the Poisson problem
// −Δu = f at 512² (its Laplacian stored by diagonals) and the water's own
// implicit step (I − e·L)·x = b at 512² and 1024² (the stencil matrix, four
// cells a texel, as the program runs it), with the program's coupling
// (velocity 0.3) and a stiff one (velocity 8). For each: the iterations, the
// wall and processor seconds, the true relative residual |b − A·x| / |b| and
// the largest error against a double-precision solve to 1e-12, each
// computed on the processor in double. Eigen runs without a preconditioner
// (as the library's solver) on one thread; its iterations are counted as
// the library's, the one that converged included. The library's solve is
// timed after a first few iterations have had the driver compile its passes.
//   eigen_comparison [TOLERANCE]     (1e-4 unless given)
// Run it with LP_NUM_THREADS set for the software rasteriser's threads.
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/library_names.h"
#include "gpu_core/cl_library.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "platform/d3d9/headless.h"

namespace {

struct Clock {
    double wall, processor;
    static Clock now() {
        timespec w{}, p{};
        clock_gettime(CLOCK_MONOTONIC, &w);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &p);
        return {w.tv_sec + w.tv_nsec * 1e-9, p.tv_sec + p.tv_nsec * 1e-9};
    }
};

struct System {
    const char* name;
    int side;
    bool stencil;  // the water's operator with coupling e, else the Laplacian
    double e;
    double main() const { return stencil ? 1 + 4 * e : 4.0; }
    double off() const { return stencil ? -e : -1.0; }
    int cells() const { return side * side; }
};

template <typename T>
Eigen::SparseMatrix<T> matrixOf(const System& s) {
    std::vector<Eigen::Triplet<T>> entries;
    const int w = s.side;
    for (int i = 0; i < s.cells(); ++i) {
        const int x = i % w, y = i / w;
        entries.emplace_back(i, i, (T)s.main());
        if (x > 0) entries.emplace_back(i, i - 1, (T)s.off());
        if (x < w - 1) entries.emplace_back(i, i + 1, (T)s.off());
        if (y > 0) entries.emplace_back(i, i - w, (T)s.off());
        if (y < w - 1) entries.emplace_back(i, i + w, (T)s.off());
    }
    Eigen::SparseMatrix<T> a(s.cells(), s.cells());
    a.setFromTriplets(entries.begin(), entries.end());
    return a;
}

std::vector<float> rightHandSide(const System& s) {
    std::vector<float> f((size_t)s.cells());
    for (int i = 0; i < s.cells(); ++i) {
        const double x = (i % s.side + 0.5) / s.side, y = (i / s.side + 0.5) / s.side;
        f[(size_t)i] = (float)(std::exp(-60 * ((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4))) -
                               0.5 * std::exp(-80 * ((x - 0.7) * (x - 0.7) + (y - 0.6) * (y - 0.6))));
    }
    return f;
}

struct Outcome {
    bool ok = false;
    int iterations = 0;
    Clock spent{};
    Eigen::VectorXd x;
};

template <typename T>
Outcome eigenSolve(const System& s, const Eigen::VectorXd& b, double tolerance) {
    const Eigen::SparseMatrix<T> a = matrixOf<T>(s);
    const Eigen::Matrix<T, Eigen::Dynamic, 1> rhs = b.cast<T>();
    const Clock start = Clock::now();
    Eigen::ConjugateGradient<Eigen::SparseMatrix<T>, Eigen::Lower | Eigen::Upper,
                             Eigen::IdentityPreconditioner>
        cg(a);
    cg.setTolerance((T)tolerance);
    cg.setMaxIterations(20 * s.cells());
    const Eigen::Matrix<T, Eigen::Dynamic, 1> x = cg.solve(rhs);
    const Clock end = Clock::now();
    // Eigen counts the iterations before the one that converged.
    return {cg.info() == Eigen::Success, (int)cg.iterations() + 1,
            {end.wall - start.wall, end.processor - start.processor}, x.template cast<double>()};
}

// The library's solver on its own headless device and default context.
Outcome librarySolve(const System& s, const std::vector<float>& f, double tolerance) {
    Outcome out;
    IDirect3DDevice9* device = nullptr;
    std::string reason;
    if (FAILED(createHeadlessDevice(64, 64, &device, &reason))) {
        std::fprintf(stderr, "eigen_comparison: no device: %s\n", reason.c_str());
        return out;
    }
    if (SUCCEEDED(clInitDevice(device))) {
        const int n = s.side;
        clDiagMatrix* matrix;
        clVector *x, *b;
        std::vector<float> packed;
        if (s.stencil) {
            matrix = new clStencilMatrix(device, n, n, 1.0f, (float)std::sqrt(2 * s.e), 1.0f, 1.0f);
            x = new clVector4(device, n, n, false);
            b = new clVector4(device, n, n, false);
        } else {
            auto* laplacian = new clDiagMatrix(n, n);
            const int d = s.cells(), shifts[] = {-n, -1, 0, 1, n};
            int offsets[5];
            for (int k = 0; k < 5; ++k) offsets[k] = d + shifts[k];
            bool filled = SUCCEEDED(laplacian->setDiagonals(offsets, 5));
            for (int k = 0; k < 5 && filled; ++k) {
                std::vector<float> values((size_t)d);
                for (int i = 0; i < d; ++i) {
                    const int column = i + shifts[k];
                    const bool inside = column >= 0 && column < d &&
                                        !((shifts[k] == 1 || shifts[k] == -1) && column / n != i / n);
                    values[(size_t)i] = shifts[k] == 0 ? 4.0f : inside ? -1.0f : 0.0f;
                }
                filled = SUCCEEDED(laplacian->getDiagonal(offsets[k])->setData(values.data()));
            }
            matrix = laplacian;
            x = new clVector1(device, n, n, false);
            b = new clVector1(device, n, n, false);
        }
        // Four cells a texel come and go through one-component vectors.
        clVector1 cells(device, n, n, false);
        bool ready = SUCCEEDED(x->clear()) && SUCCEEDED(cells.setData(f.data()));
        ready = ready && (s.stencil ? SUCCEEDED(static_cast<clVector4*>(b)->packFrom(&cells))
                                    : SUCCEEDED(b->assign(&cells)));
        {
            clConjGradSolver solver(matrix, x, b, s.stencil ? 0 : 1);
            // A few iterations first: the driver compiles each pass at its
            // first draws.
            solver.setTolerance(0.0f);
            solver.setMaxIterations(3);
            ready = ready && solver.solveToTolerance() != clSolveStatus::deviceFailure &&
                    SUCCEEDED(x->clear());
            solver.restart();
            solver.setTolerance((float)tolerance);
            solver.setMaxIterations(20 * s.cells());
            device->waitIdle();
            const Clock start = Clock::now();
            const clSolveStatus status = ready ? solver.solveToTolerance() : clSolveStatus::deviceFailure;
            device->waitIdle();
            const Clock end = Clock::now();
            out.spent = {end.wall - start.wall, end.processor - start.processor};
            out.iterations = solver.iterations();
            std::vector<float> result((size_t)s.cells());
            out.ok = status == clSolveStatus::converged &&
                     (s.stencil ? SUCCEEDED(static_cast<clVector4*>(x)->unpackTo(&cells))
                                : SUCCEEDED(cells.assign(x))) &&
                     SUCCEEDED(cells.getData(result.data()));
            if (!out.ok)
                std::fprintf(stderr, "eigen_comparison: %s: %s, %s\n", s.name,
                             clSolveStatusName(status), clResultName(solver.result()));
            out.x = Eigen::Map<const Eigen::VectorXf>(result.data(), (Eigen::Index)result.size())
                        .cast<double>();
        }
    }
    clReleaseDevice();
    device->Release();
    return out;
}

void report(const char* who, const Outcome& o, const Eigen::SparseMatrix<double>& a,
            const Eigen::VectorXd& b, const Eigen::VectorXd& exact) {
    if (!o.ok) {
        std::printf("| %s | failed | | | | |\n", who);
        return;
    }
    const double residual = (b - a * o.x).norm() / b.norm();
    const double error = (o.x - exact).cwiseAbs().maxCoeff() / exact.cwiseAbs().maxCoeff();
    std::printf("| %s | %d | %.3f | %.3f | %.1e | %.1e |\n", who, o.iterations, o.spent.wall,
                o.spent.processor, residual, error);
}

}  // namespace

int main(int argc, char** argv) {
    const double tolerance = argc > 1 ? std::atof(argv[1]) : 1e-4;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("tolerance %g, LP_NUM_THREADS=%s; seconds of wall and processor time; residual "
                "|b - A x| / |b| and largest error / largest value against a double solve to "
                "1e-12\n\n",
                tolerance, threads ? threads : "unset");
    const System systems[] = {
        {"Poisson 512^2 (by diagonals)", 512, false, 0},
        {"water's step 512^2 (stencil, e = 0.045)", 512, true, 0.045},
        {"water's step 1024^2 (stencil, e = 0.045)", 1024, true, 0.045},
        {"stiff water step 512^2 (stencil, e = 32)", 512, true, 32},
        {"stiff water step 1024^2 (stencil, e = 32)", 1024, true, 32},
    };
    for (const System& s : systems) {
        const std::vector<float> f = rightHandSide(s);
        const Eigen::VectorXd b =
            Eigen::Map<const Eigen::VectorXf>(f.data(), (Eigen::Index)f.size()).cast<double>();
        const Eigen::SparseMatrix<double> a = matrixOf<double>(s);
        const Outcome exact = eigenSolve<double>(s, b, 1e-12);
        std::printf("%s\n\n| solver | iterations | wall s | processor s | residual | error |\n"
                    "|---|---|---|---|---|---|\n",
                    s.name);
        report("library, float", librarySolve(s, f, tolerance), a, b, exact.x);
        report("Eigen, float", eigenSolve<float>(s, b, tolerance), a, b, exact.x);
        report("Eigen, double", eigenSolve<double>(s, b, tolerance), a, b, exact.x);
        std::printf("\n");
    }
    return 0;
}
