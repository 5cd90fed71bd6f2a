// The solve to a tolerance against Eigen's float ConjugateGradient on the
// same systems, across calls, at a breakdown, with b = 0; and a pass that
// fails inside a solve, reported by both ways of solving.
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include <cmath>
#include <string>
#include <vector>

#include "framework/library_names.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "library_fixture.h"

namespace {

using SparseFloat = Eigen::SparseMatrix<float>;

// The five-point matrix main·I + off·(neighbours) of a w x h grid, without
// coupling across the grid's edges, for Eigen.
SparseFloat fivePoint(int w, int h, float main, float off) {
    std::vector<Eigen::Triplet<float>> entries;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            entries.emplace_back(i, i, main);
            if (x > 0) entries.emplace_back(i, i - 1, off);
            if (x < w - 1) entries.emplace_back(i, i + 1, off);
            if (y > 0) entries.emplace_back(i, i - w, off);
            if (y < h - 1) entries.emplace_back(i, i + w, off);
        }
    SparseFloat a(w * h, w * h);
    a.setFromTriplets(entries.begin(), entries.end());
    return a;
}

// The same matrix stored by diagonals.
clDiagMatrix* fivePointByDiagonals(int w, int h, float main, float off) {
    const int d = w * h, shifts[5] = {-w, -1, 0, 1, w};
    int offsets[5];
    for (int k = 0; k < 5; ++k) offsets[k] = d + shifts[k];
    auto* m = new clDiagMatrix(w, h);
    EXPECT_EQ(m->setDiagonals(offsets, 5), S_OK);
    std::vector<float> values((size_t)d);
    for (int k = 0; k < 5; ++k) {
        for (int i = 0; i < d; ++i) {
            const int x = i % w, y = i / w;
            const bool coupled = shifts[k] == -w ? y > 0
                                 : shifts[k] == w ? y < h - 1
                                 : shifts[k] == -1 ? x > 0
                                 : shifts[k] == 1  ? x < w - 1
                                                   : true;
            values[(size_t)i] = shifts[k] == 0 ? main : coupled ? off : 0.0f;
        }
        EXPECT_EQ(m->getDiagonal(offsets[k])->setData(values.data()), S_OK);
    }
    return m;
}

std::vector<float> source(int w, int h) {
    std::vector<float> f((size_t)w * h);
    for (int i = 0; i < w * h; ++i) {
        const double x = (i % w + 0.5) / w, y = (i / w + 0.5) / h;
        f[(size_t)i] = (float)(std::exp(-40 * ((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4))) -
                               0.5 * std::sin(9 * x * y));
    }
    return f;
}

// A solver of A·x = f from x = 0, its matrix by diagonals or the stencil.
clConjGradSolver* solverFor(IDirect3DDevice9* device, int w, int h, bool stencil, float e) {
    clDiagMatrix* m = stencil ? new clStencilMatrix(device, w, h, 1.0f, std::sqrt(2 * e), 1.0f, 1.0f)
                              : fivePointByDiagonals(w, h, 4.0f, -1.0f);
    auto* x = new clVector1(device, w, h, false);
    auto* b = new clVector1(device, w, h, false);
    EXPECT_EQ(x->clear(), S_OK);
    EXPECT_EQ(b->setData(source(w, h).data()), S_OK);
    return new clConjGradSolver(m, x, b, 1);
}

// Fails its products from the `failAt`-th on, as a device that stops
// drawing would.
class FailingStencil : public clStencilMatrix {
public:
    FailingStencil(IDirect3DDevice9* device, int w, int h, int failAt)
        : clStencilMatrix(device, w, h, 1.0f, 0.5f, 1.0f, 1.0f), failAt_(failAt) {}
    HRESULT directionAndProduct(clVector* r, clVector* p, const clFloat* beta,
                                clVector* q) override {
        if (++calls >= failAt_) return D3DERR_DEVICELOST;
        return clStencilMatrix::directionAndProduct(r, p, beta, q);
    }
    int calls = 0;

private:
    int failAt_;
};

}  // namespace

using ToleranceSolveTest = LibraryTest;

// The iterations Eigen's float solver needs, without a preconditioner (the
// library's solver has none), against ours; both stop on the recurrence's
// residual |r| / |b|. Float rounding differs between the two (the device's
// sums are folded in halves), and ours checks every few iterations, so the
// counts agree within a tenth rather than exactly; x agrees with Eigen's to
// the tolerance.
TEST_F(ToleranceSolveTest, ConvergesInTheIterationsOfEigensFloatSolver) {
    struct Case {
        const char* what;
        int w, h;
        bool stencil;
        float e;  // the stencil's coupling
        float tolerance;
    } cases[] = {{"Poisson by diagonals, 32 x 32", 32, 32, false, 0, 1e-5f},
                 {"the water's operator, 48 x 40, e = 40", 48, 40, true, 40.0f, 1e-5f},
                 {"the water's operator, 40 x 40, e = 40, to 1e-3", 40, 40, true, 40.0f, 1e-3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float e = c.stencil ? crankNicolsonCoupling(1.0f, std::sqrt(2 * c.e), 1.0f, 1.0f) : 0;
        SparseFloat a = c.stencil ? fivePoint(c.w, c.h, 1 + 4 * e, -e) : fivePoint(c.w, c.h, 4, -1);
        const std::vector<float> f = source(c.w, c.h);
        Eigen::ConjugateGradient<SparseFloat, Eigen::Lower | Eigen::Upper,
                                 Eigen::IdentityPreconditioner>
            eigen(a);
        eigen.setTolerance(c.tolerance);
        const Eigen::VectorXf reference =
            eigen.solve(Eigen::Map<const Eigen::VectorXf>(f.data(), (Eigen::Index)f.size()));
        ASSERT_EQ(eigen.info(), Eigen::Success);

        std::unique_ptr<clConjGradSolver> solver(solverFor(device, c.w, c.h, c.stencil, c.e));
        solver->setTolerance(c.tolerance);
        ASSERT_EQ(solver->solveToTolerance(), clSolveStatus::converged);
        EXPECT_EQ(solver->result(), S_OK);
        EXPECT_LE(solver->error(), c.tolerance);
        // Eigen counts the iterations before the one that converged.
        const int eigenIterations = (int)eigen.iterations() + 1;
        EXPECT_NEAR(solver->iterations(), eigenIterations, 0.1 * eigenIterations)
            << "Eigen: " << eigenIterations;
        const std::vector<float> x = dataOf(*solver->x);
        const double scale = reference.cwiseAbs().maxCoeff();
        // Each solution is within the tolerance of the exact one (to the
        // condition number); a few times the tolerance of the largest value.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], reference[(Eigen::Index)i], 50 * c.tolerance * scale) << "cell " << i;
    }
}

// Calls with a small cap continue the one iteration: they end where one
// call does, with the same x, instead of starting over at every call.
TEST_F(ToleranceSolveTest, ContinuesAcrossCallsWhereTheLastStopped) {
    const int w = 32, h = 24;
    std::unique_ptr<clConjGradSolver> straight(solverFor(device, w, h, true, 30.0f)),
        chunked(solverFor(device, w, h, true, 30.0f));
    for (clConjGradSolver* s : {straight.get(), chunked.get()}) {
        s->setTolerance(1e-5f);
        s->setCheckInterval(1);
    }
    ASSERT_EQ(straight->solveToTolerance(), clSolveStatus::converged);
    chunked->setMaxIterations(7);
    int calls = 0;
    clSolveStatus status;
    while ((status = chunked->solveToTolerance()) == clSolveStatus::capReached && calls < 1000) {
        ++calls;
        EXPECT_EQ(chunked->iterations(), 7 * calls);
    }
    EXPECT_EQ(status, clSolveStatus::converged);
    EXPECT_GT(calls, 3);
    EXPECT_EQ(chunked->iterations(), straight->iterations());
    EXPECT_EQ(chunked->error(), straight->error());
    EXPECT_EQ(dataOf(*chunked->x), dataOf(*straight->x));
    // Converged, a further call runs nothing; restart starts again from x,
    // which already solves the system.
    EXPECT_EQ(chunked->solveToTolerance(), clSolveStatus::converged);
    EXPECT_EQ(chunked->iterations(), straight->iterations());
    chunked->restart();
    EXPECT_EQ(chunked->solveToTolerance(), clSolveStatus::converged);
    EXPECT_LE(chunked->iterations(), 1);
}

TEST_F(ToleranceSolveTest, AMatrixThatIsNotPositiveDefiniteIsABreakdownAndBZeroSolvesAtOnce) {
    const int w = 8, h = 8;
    {
        // A = diag(1, -1, 1, -1, ...) and b = 1: p·A·p = 0 in the first iteration.
        std::unique_ptr<clConjGradSolver> indefinite(solverFor(device, w, h, false, 0));
        for (int offset : {w * h - w, w * h - 1, w * h, w * h + 1, w * h + w}) {
            std::vector<float> values((size_t)(w * h), 0.0f);
            if (offset == w * h)
                for (size_t i = 0; i < values.size(); ++i) values[i] = i % 2 ? -1.0f : 1.0f;
            ASSERT_EQ(indefinite->matrix->getDiagonal(offset)->setData(values.data()), S_OK);
        }
        const std::vector<float> ones(w * h, 1.0f);
        ASSERT_EQ(indefinite->b->setData(ones.data()), S_OK);
        EXPECT_EQ(indefinite->solveToTolerance(), clSolveStatus::breakdown);
        EXPECT_EQ(indefinite->result(), S_OK);
        EXPECT_EQ(indefinite->iterations(), 1);
    }
    std::unique_ptr<clConjGradSolver> zero(solverFor(device, w, h, true, 1.0f));
    ASSERT_EQ(zero->b->clear(), S_OK);
    const std::vector<float> start(w * h, 0.5f);
    ASSERT_EQ(zero->x->setData(start.data()), S_OK);
    EXPECT_EQ(zero->solveToTolerance(), clSolveStatus::converged);
    EXPECT_EQ(zero->iterations(), 0);
    EXPECT_EQ(zero->error(), 0.0f);
    for (float v : dataOf(*zero->x)) ASSERT_EQ(v, 0.0f);
}

TEST_F(ToleranceSolveTest, APassThatFailsInsideASolveIsReported) {
    const int w = 16, h = 16;
    const std::vector<float> f = source(w, h);
    auto make = [&](int failAt) {
        auto* m = new FailingStencil(device, w, h, failAt);
        auto* x = new clVector1(device, w, h, false);
        auto* b = new clVector1(device, w, h, false);
        EXPECT_EQ(x->clear(), S_OK);
        EXPECT_EQ(b->setData(f.data()), S_OK);
        return std::make_unique<clConjGradSolver>(m, x, b, 1);
    };
    // The fixed count: the third iteration's product fails, two ran.
    auto fixed = make(3);
    EXPECT_EQ(fixed->solve(10), 2);
    EXPECT_EQ(fixed->info(), clSolveStatus::deviceFailure);
    EXPECT_EQ(fixed->result(), D3DERR_DEVICELOST);
    EXPECT_EQ(fixed->iterations(), 2);
    // To a tolerance: the same, and the next call starts afresh.
    auto toTolerance = make(5);
    EXPECT_EQ(toTolerance->solveToTolerance(), clSolveStatus::deviceFailure);
    EXPECT_EQ(toTolerance->result(), D3DERR_DEVICELOST);
    EXPECT_EQ(toTolerance->iterations(), 4);
    // A refused solver reports it too.
    auto* vector4 = new clVector4(device, w, h, false);
    clConjGradSolver refused(new clStencilMatrix(device, 2 * w, h, 1, 1, 1, 1), vector4,
                             new clVector4(device, w, h, false), 1);
    EXPECT_EQ(refused.solveToTolerance(), clSolveStatus::deviceFailure);
    EXPECT_EQ(refused.result(), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused.solve(2), 0);
    EXPECT_EQ(refused.info(), clSolveStatus::deviceFailure);
}
