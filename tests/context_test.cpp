// Library contexts: two devices side by side, each with its own context and
// its own system, against double-precision recurrences on the processor;
// operands of another context refused; calls from another thread refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cpu_water.h"
#include "framework/library_names.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "platform/d3d9/headless.h"

namespace {

// A headless device and a context made for it.
struct Library {
    IDirect3DDevice9* device = nullptr;
    std::unique_ptr<clContext> context;

    Library() {
        std::string reason;
        EXPECT_EQ(createHeadlessDevice(64, 64, &device, &reason), S_OK) << reason;
        if (device) {
            EXPECT_EQ(clContext::create(device, &context), S_OK);
        }
    }
    ~Library() {
        context.reset();
        if (!device) return;
        EXPECT_EQ(device->liveObjectCount(), 0) << "the context released everything";
        EXPECT_EQ(device->Release(), 0u);
    }
};

// One system A·x = b of the water's operator on a grid of its own.
struct System {
    int w, h;
    float velocity;
    unsigned seed;
    std::unique_ptr<clConjGradSolver> solver;
    std::vector<float> b;

    void build(clContext& context) {
        b.resize((size_t)w * h);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = (float)std::sin(0.37 * (double)(i + seed)) + 0.25f * (float)(i % 3);
        auto* matrix = new clStencilMatrix(context, w, h, 1.0f, velocity, 1.0f, 1.0f);
        auto* x = new clVector1(context, w, h, false);
        auto* rhs = new clVector1(context, w, h, false);
        ASSERT_EQ(x->clear(), S_OK);
        ASSERT_EQ(rhs->setData(b.data()), S_OK);
        solver = std::make_unique<clConjGradSolver>(matrix, x, rhs, 1);
        ASSERT_TRUE(solver->usable());
    }
};

std::vector<float> valuesOf(clVector& v) {
    std::vector<float> out((size_t)v.getSize());
    EXPECT_EQ(v.getData(out.data()), S_OK);
    return out;
}

}  // namespace

TEST(ContextTest, TwoDevicesSolveTheirOwnSystemsSideBySide) {
    Library first, second;
    ASSERT_TRUE(first.context && second.context);
    System systems[2] = {{16, 16, 0.3f, 1, nullptr, {}}, {7, 5, 1.0f, 40, nullptr, {}}};
    systems[0].build(*first.context);
    systems[1].build(*second.context);
    std::vector<double> expected[2];
    for (int s = 0; s < 2; ++s) expected[s].assign(systems[s].b.size(), 0.0);
    // Rounds of two iterations by turns, each continuing from its own x: the
    // passes of the two devices interleave on one thread.
    for (int round = 0; round < 3; ++round)
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE("system " + std::to_string(s) + ", round " + std::to_string(round));
            System& system = systems[s];
            ASSERT_EQ(system.solver->solve(2), 2);
            CpuWater<double> cpu(system.w, system.h,
                                 crankNicolsonCoupling(1.0f, system.velocity, 1.0f, 1.0f));
            cpu.solve(std::vector<double>(system.b.begin(), system.b.end()), expected[s], 2);
            const std::vector<float> got = valuesOf(*system.solver->x);
            // Float passes against double recurrences over a few hundred
            // cells: 1e-5 of the largest value, as the solver's own tests.
            double scale = 0;
            for (double v : expected[s]) scale = std::max(scale, std::fabs(v));
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], expected[s][i], 1e-5 * scale) << "element " << i;
        }
    // Operands of the other context are refused and change nothing.
    clVector1 here(*first.context, 7, 5, false), there(*second.context, 7, 5, false);
    clFloat scalar(*first.context);
    ASSERT_EQ(here.clear(), S_OK);
    EXPECT_EQ(here.addScaled(&there, &here, 1.0f, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(there.dot(&there, &scalar), D3DERR_INVALIDCALL);
    EXPECT_EQ(here.assign(&there), D3DERR_INVALIDCALL);
    systems[0].solver.reset();
    systems[1].solver.reset();
}

TEST(ContextTest, ACallFromAnotherThreadIsRefusedAndTouchesNothing) {
    Library library;
    ASSERT_TRUE(library.context);
    clContext& context = *library.context;
    clVector1 v(context, 8, 8, false);
    clFloat s(context);
    const std::vector<float> ones(64, 1.0f);
    ASSERT_EQ(v.setData(ones.data()), S_OK);
    ASSERT_EQ(s.setValue(3.0f), S_OK);
    const D3DDeviceCounters before = library.device->counters();
    const int inUse = context.pool().entriesInUse();
    auto elsewhere = [&] {
        HRESULT results[] = {v.clear(), v.multiplyScalar(2.0f), v.dot(&v, &s), s.addScalar(1.0f),
                             s.setValue(0.0f)};
        for (HRESULT hr : results) EXPECT_EQ(hr, clErrorWrongThread);
        EXPECT_TRUE(std::isnan(v.dotValue(&v)));
        clVector1 made(context, 8, 8, false);
        EXPECT_EQ(made.texture, nullptr) << "a vector made on another thread takes nothing";
    };
#ifdef NDEBUG
    std::thread(elsewhere).join();
#else
    EXPECT_DEATH(std::thread(elsewhere).join(), "thread other than");
#endif
    EXPECT_EQ(library.device->counters().draws, before.draws);
    EXPECT_EQ(library.device->counters().uploads, before.uploads);
    EXPECT_EQ(context.pool().entriesInUse(), inUse);
    // The owner's thread still computes with both.
    EXPECT_EQ(v.dotValue(&v), 64.0f);
    EXPECT_EQ(s.getValue(), 3.0f);
}
