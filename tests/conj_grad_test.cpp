// The conjugate-gradient solver against the same recurrences in double
// precision on the CPU, on the identity, a multiple of it and the
// Crank-Nicolson operator; at rest; and its ownership.
#include <cmath>
#include <string>
#include <vector>

#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "library_fixture.h"

namespace {

std::vector<float> dataOf(clVector& v) {
    std::vector<float> out((size_t)v.getSize());
    EXPECT_EQ(v.getData(out.data()), S_OK);
    return out;
}

std::vector<float> bump(int w, int h) {
    std::vector<float> out((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - w / 3.0, dy = y - h / 2.0;
            out[(size_t)y * w + x] = (float)std::exp(-(dx * dx + dy * dy) / 6.0) + 0.1f * (float)((x * y) % 3);
        }
    return out;
}

// (I − e·L)·v on the grid, heights beyond the edges zero.
std::vector<double> applyOperator(const std::vector<double>& v, int w, int h, double e) {
    std::vector<double> out(v.size());
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : v[(size_t)y * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[(size_t)y * w + x] = (1 + 4 * e) * at(x, y) -
                                     e * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1));
    return out;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// The solver's recurrences, with the same zero-divisor rule.
std::vector<double> cpuSolve(const std::vector<double>& b, std::vector<double> x, int iterations,
                             int w, int h, double e) {
    std::vector<double> ax = applyOperator(x, w, h, e), r(b.size());
    for (size_t i = 0; i < b.size(); ++i) r[i] = b[i] - ax[i];
    std::vector<double> p = r;
    double rho = dot(r, r);
    for (int k = 0; k < iterations; ++k) {
        std::vector<double> q = applyOperator(p, w, h, e);
        double sigma = dot(p, q), alpha = sigma == 0 ? 0 : rho / sigma;
        for (size_t i = 0; i < x.size(); ++i) x[i] += alpha * p[i], r[i] -= alpha * q[i];
        double rhoNew = dot(r, r), beta = rho == 0 ? 0 : rhoNew / rho;
        for (size_t i = 0; i < p.size(); ++i) p[i] = r[i] + beta * p[i];
        rho = rhoNew;
    }
    return x;
}

struct Problem {
    clDiagMatrix* matrix;
    clVector1* x;
    clVector1* b;
};

}  // namespace

using ConjGradTest = LibraryTest;

TEST_F(ConjGradTest, OneIterationSolvesMultiplesOfTheIdentity) {
    const int w = 8, h = 4, d = w * h;
    for (float c : {1.0f, 2.5f}) {
        SCOPED_TRACE("A = " + std::to_string(c) + " I");
        auto* matrix = new clDiagMatrix(w, h);
        const int main[] = {d};
        matrix->setDiagonals(main, 1);
        std::vector<float> diagonal(d, c), bs = bump(w, h), start(d, 0.75f);
        matrix->getDiagonal(d)->setData(diagonal.data());
        auto* x = new clVector1(device, w, h, false);
        auto* b = new clVector1(device, w, h, false);
        x->setData(start.data());
        b->setData(bs.data());
        clConjGradSolver solver(matrix, x, b, 1);
        EXPECT_EQ(solver.solve(1), 1);
        std::vector<float> got = dataOf(*x);
        // One step of exact arithmetic reaches b / c; float rounding in the two
        // dot products and the update leaves a few ulps.
        for (int i = 0; i < d; ++i) ASSERT_NEAR(got[i], bs[i] / c, 2e-6) << "element " << i;
    }
}

TEST_F(ConjGradTest, TwoIterationsOnTheOperatorMatchTheCpuRecurrences) {
    struct Case {
        int w, h;
        float velocity;
    } cases[] = {{16, 16, 0.3f}, {24, 10, 1.0f}, {7, 5, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        auto* matrix = new clStencilMatrix(device, c.w, c.h, 1.0f, c.velocity, 1.0f, 1.0f);
        auto* x = new clVector1(device, c.w, c.h, false);
        auto* b = new clVector1(device, c.w, c.h, false);
        std::vector<float> bs = bump(c.w, c.h);
        x->clear();
        b->setData(bs.data());
        clConjGradSolver solver(matrix, x, b, 1);
        EXPECT_EQ(solver.solve(2), 2);
        double e = crankNicolsonCoupling(1.0f, c.velocity, 1.0f, 1.0f);
        std::vector<double> expected = cpuSolve(std::vector<double>(bs.begin(), bs.end()),
                                                std::vector<double>(bs.size(), 0.0), 2, c.w, c.h, e);
        std::vector<float> got = dataOf(*x);
        // Float passes and reductions against double: the iterate is a few
        // products and sums of values near 1 with scalars from dot products
        // over a few hundred terms; 1e-5 relative to the largest height.
        double scale = 0;
        for (double v : expected) scale = std::max(scale, std::fabs(v));
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 1e-5 * scale) << "element " << i;
        // Two iterations are not the exact solution: a residual remains.
        std::vector<double> ax = applyOperator(std::vector<double>(got.begin(), got.end()), c.w, c.h, e);
        double residual = 0;
        for (size_t i = 0; i < ax.size(); ++i) residual += std::fabs(ax[i] - bs[i]);
        EXPECT_GT(residual, 1e-4);
    }
}

TEST_F(ConjGradTest, AtRestEverythingStaysZeroAndFinite) {
    const int w = 16, h = 8;
    auto* matrix = new clStencilMatrix(device, w, h, 1.0f, 0.3f, 1.0f, 1.0f);
    auto* x = new clVector1(device, w, h, false);
    auto* b = new clVector1(device, w, h, false);
    x->clear();
    b->clear();
    clConjGradSolver solver(matrix, x, b, 1);
    for (int frame = 0; frame < 3; ++frame) solver.solve(2);
    for (float v : dataOf(*x)) ASSERT_EQ(v, 0.0f);
    for (clFloat* s : {solver.rho, solver.alpha, solver.beta, solver.sigma, solver.rhoNew})
        EXPECT_TRUE(std::isfinite(s->getValue()));
}

TEST_F(ConjGradTest, NoIterationsLeaveXAndDeletingTheSolverDeletesWhatItOwns) {
    const int w = 4, h = 4;
    int live = device->liveObjectCount();
    size_t poolEntries = clPool->renderTargets.size();
    {
        auto* matrix = new clStencilMatrix(device, w, h, 1.0f, 0.3f, 1.0f, 1.0f);
        auto* x = new clVector1(device, w, h, false);
        auto* b = new clVector1(device, w, h, false);
        std::vector<float> xs = bump(w, h), bs(16, 1.0f);
        x->setData(xs.data());
        b->setData(bs.data());
        clConjGradSolver solver(matrix, x, b, 1);
        EXPECT_EQ(solver.solve(0), 0);
        EXPECT_EQ(solver.solve(-1), 0);
        EXPECT_EQ(dataOf(*x), xs);
        clFloat* firstRho = solver.rho;
        solver.solve(1);  // an odd number of iterations swaps rho and rhoNew
        EXPECT_EQ(solver.rhoNew, firstRho);
    }
    // The matrix, x, b, the work vectors and scalars are gone: every pool
    // entry is free again and the effects are released.
    for (const clPoolEntry& entry : clPool->renderTargets) EXPECT_FALSE(entry.inUse);
    EXPECT_GE(clPool->renderTargets.size(), poolEntries);
    EXPECT_EQ(clVector::instanceCount, 0);
    EXPECT_EQ(clFloat::instanceCount, 0);
    EXPECT_EQ(device->liveObjectCount() - (int)(clPool->renderTargets.size() + clPool->staging.size()) * 2,
              live - (int)poolEntries * 2)
        << "only pool textures and their surfaces remain";
}
