// The conjugate-gradient solver against the same recurrences in double
// precision on the CPU, on the identity, a multiple of it and the
// Crank-Nicolson operator; at rest; and its ownership.
#include <cmath>
#include <string>
#include <vector>

#include "cpu_water.h"
#include "framework/library_names.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "library_fixture.h"

namespace {

std::vector<float> bump(int w, int h) {
    std::vector<float> out((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - w / 3.0, dy = y - h / 2.0;
            out[(size_t)y * w + x] = (float)std::exp(-(dx * dx + dy * dy) / 6.0) + 0.1f * (float)((x * y) % 3);
        }
    return out;
}

}  // namespace

using ConjGradTest = LibraryTest;

TEST_F(ConjGradTest, OneIterationSolvesMultiplesOfTheIdentity) {
    const int w = 8, h = 4, d = w * h;
    for (float c : {1.0f, 2.5f}) {
        SCOPED_TRACE("A = " + std::to_string(c) + " I");
        auto* matrix = new clDiagMatrix(w, h);
        const int main[] = {d};
        EXPECT_EQ(matrix->setDiagonals(main, 1), S_OK);
        std::vector<float> diagonal(d, c), bs = bump(w, h), start(d, 0.75f);
        EXPECT_EQ(matrix->getDiagonal(d)->setData(diagonal.data()), S_OK);
        auto* x = new clVector1(device, w, h, false);
        auto* b = new clVector1(device, w, h, false);
        EXPECT_EQ(x->setData(start.data()), S_OK);
        EXPECT_EQ(b->setData(bs.data()), S_OK);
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
        EXPECT_EQ(x->clear(), S_OK);
        EXPECT_EQ(b->setData(bs.data()), S_OK);
        clConjGradSolver solver(matrix, x, b, 1);
        EXPECT_EQ(solver.solve(2), 2);
        CpuWater<double> cpu(c.w, c.h, crankNicolsonCoupling(1.0f, c.velocity, 1.0f, 1.0f));
        std::vector<double> expected(bs.size(), 0.0);
        cpu.solve(std::vector<double>(bs.begin(), bs.end()), expected, 2);
        std::vector<float> got = dataOf(*x);
        // Float passes and reductions against double: the iterate is a few
        // products and sums of values near 1 with scalars from dot products
        // over a few hundred terms; 1e-5 relative to the largest height.
        double scale = 0;
        for (double v : expected) scale = std::max(scale, std::fabs(v));
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 1e-5 * scale) << "element " << i;
        // Two iterations are not the exact solution: a residual remains.
        std::vector<double> ax = cpu.apply(std::vector<double>(got.begin(), got.end()));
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
    EXPECT_EQ(x->clear(), S_OK);
    EXPECT_EQ(b->clear(), S_OK);
    clConjGradSolver solver(matrix, x, b, 1);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(solver.solve(2), 2);
    for (float v : dataOf(*x)) ASSERT_EQ(v, 0.0f);
    for (clFloat* s : {solver.rho, solver.alpha, solver.beta, solver.rhoNew})
        EXPECT_TRUE(std::isfinite(s->getValue()));
}

TEST_F(ConjGradTest, NoIterationsLeaveXAndDeletingTheSolverDeletesWhatItOwns) {
    const int w = 4, h = 4;
    auto buildUseAndDelete = [&] {
        auto* matrix = new clStencilMatrix(device, w, h, 1.0f, 0.3f, 1.0f, 1.0f);
        auto* x = new clVector1(device, w, h, false);
        auto* b = new clVector1(device, w, h, false);
        std::vector<float> xs = bump(w, h), bs(16, 1.0f);
        EXPECT_EQ(x->setData(xs.data()), S_OK);
        EXPECT_EQ(b->setData(bs.data()), S_OK);
        clConjGradSolver solver(matrix, x, b, 1);
        EXPECT_EQ(solver.solve(0), 0);
        EXPECT_EQ(solver.solve(-1), 0);
        EXPECT_EQ(dataOf(*x), xs);
        clFloat* firstRho = solver.rho;
        // The one new direction of two iterations swaps rho and rhoNew.
        EXPECT_EQ(solver.solve(2), 2);
        EXPECT_EQ(solver.rhoNew, firstRho);
    };
    buildUseAndDelete();
    // The matrix, x, b, the work vectors and scalars are gone: every pool
    // entry is free again.
    for (const clPoolEntry& entry : clPool->renderTargets) EXPECT_FALSE(entry.inUse);
    // The same solver again takes only what the first gave back, and leaves
    // nothing more behind than the pool's textures and the context's effects.
    const size_t entries = clPool->renderTargets.size() + clPool->staging.size();
    const uint64_t created = device->counters().textureCreations;
    const int live = device->liveObjectCount();
    buildUseAndDelete();
    EXPECT_EQ(clPool->renderTargets.size() + clPool->staging.size(), entries);
    EXPECT_EQ(device->counters().textureCreations, created);
    EXPECT_EQ(device->liveObjectCount(), live);
}

TEST_F(ConjGradTest, VectorsTheMatrixCannotMultiplyAreRefusedAndNothingIsSolved) {
    const int w = 8, h = 4;
    struct Case {
        const char* name;
        int layout;
        int xWidth;  // of x, the solution vector
    } cases[] = {
        {"four-component work vectors", 0, w},
        {"no work vectors (an unknown layout)", 2, w},
        {"an x of another size", 1, w / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* matrix = new clStencilMatrix(device, w, h, 1.0f, 0.5f, 1.0f, 1.0f);
        auto* x = new clVector1(device, c.xWidth, h, false);
        auto* b = new clVector1(device, w, h, false);
        std::vector<float> xs(x->getSize(), 0.25f), bs = bump(w, h);
        EXPECT_EQ(x->setData(xs.data()), S_OK);
        EXPECT_EQ(b->setData(bs.data()), S_OK);
        clConjGradSolver solver(matrix, x, b, c.layout);
        EXPECT_FALSE(solver.usable());
        uint64_t draws = device->counters().draws;
        EXPECT_EQ(solver.solve(2), 0);
        EXPECT_EQ(device->counters().draws, draws) << "nothing is drawn";
        EXPECT_EQ(dataOf(*x), xs);
    }
}
