// Where a water step's time goes: each operation of the step, alone and
// repeated on the step's own objects at 512 x 512 (and 256 x 256), waited for
// after every repetition; the fused operations beside the ones they replace.
// Run with LP_NUM_THREADS=1 to see the software rasteriser's cost per pass
// without the hand-off between threads.
#include <functional>

#include "bench_device.h"
#include "bench_water.h"

namespace {

using Operation = std::function<HRESULT(WaterSimulation&)>;

// Runs one operation over and over on a simulation prepared with a drop on an n x n grid. A
// failing operation ends the run through ran(), both during warm-up and in the timed loop.
void timeOperation(benchmark::State& state, const Operation& operation) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    WaterSimulation water;
    if (!startWaterWithDrop(state, library.device, n, 2, water)) return;
    // Three untimed runs keep first-use costs out of the measurement.
    for (int warm = 0; warm < 3; ++warm)
        if (!ran(state, operation(water))) return;
    // The warm-up's queued work must finish before timing starts, or the first timed repetition
    // would pay for it. The draw count is also taken only now, so setup and warm-up draws stay out
    // of it.
    library.device->waitIdle();
    const uint64_t draws = library.device->counters().draws;
    for (auto _ : state) {
        if (!ran(state, operation(water))) break;
        library.device->waitIdle();
    }
    // Draw calls since the snapshot, averaged over the repetitions: 300 draws in 100 repetitions
    // report 3 passes.
    state.counters["passes"] =
        (double)(library.device->counters().draws - draws) / (double)state.iterations();
    water.release();
}

clConjGradSolver& solver(WaterSimulation& w) { return *w.solver; }

void BM_RightHandSide(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        return w.rightHandSide->computeRHS(w.previousHeights, w.currentHeights);
    });
}
// Writes b - A·x to r and leaves p alone; BM_ResidualAndCopy is the fused form, to be read against
// this plus BM_Assign.
void BM_Residual(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.matrix->multiply(clAddendMinusProduct, cg.x, cg.b, cg.r);
    });
}
void BM_Product(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.matrix->multiply(0, cg.p, nullptr, cg.q);
    });
}
void BM_Assign(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) { return solver(w).p->assign(solver(w).r); });
}
void BM_DotSelf(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) { return solver(w).r->dot(solver(w).r, solver(w).rhoNew); });
}
void BM_DotOther(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) { return solver(w).p->dot(solver(w).q, solver(w).rhoNew); });
}
// One call in place of a dot product and a division, so its time compares with BM_DotOther plus
// BM_Divide.
void BM_DotDividing(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.p->dotDividing(cg.q, cg.rho, cg.alpha);
    });
}
void BM_Divide(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.rho->divideSafe(cg.rhoNew, cg.alpha, 1.0f, 1.0f);
    });
}
// r is both operand and destination, so each repetition works on the result of the one before.
void BM_WeightedAdd(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.r->subtractMultiplied(cg.q, cg.r, 1.0f, cg.alpha);
    });
}
void BM_ResidualAndCopy(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.matrix->residualAndCopy(cg.x, cg.b, cg.r, cg.p);
    });
}
// Updates x and r in a single call, where separate updates would need two like the one in
// BM_WeightedAdd.
void BM_BothUpdates(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) {
        clConjGradSolver& cg = solver(w);
        return cg.x->addAndSubtractMultiplied(cg.p, cg.r, cg.q, 1.0f, cg.alpha);
    });
}
void BM_Iteration(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) { return solver(w).iterate(); });
}
void BM_WholeStep(benchmark::State& s) {
    timeOperation(s, [](WaterSimulation& w) { return w.step(2); });
}

}  // namespace

// The macro starts with an arrow because it continues the registration that BENCHMARK returns.
// Wall time is used since the thread may sleep while it waits for the device, which CPU time would
// miss.
#define GRIDS ->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(BM_RightHandSide) GRIDS;
BENCHMARK(BM_Residual) GRIDS;
BENCHMARK(BM_Product) GRIDS;
BENCHMARK(BM_Assign) GRIDS;
BENCHMARK(BM_DotSelf) GRIDS;
BENCHMARK(BM_DotOther) GRIDS;
BENCHMARK(BM_DotDividing) GRIDS;
BENCHMARK(BM_Divide) GRIDS;
BENCHMARK(BM_WeightedAdd) GRIDS;
BENCHMARK(BM_ResidualAndCopy) GRIDS;
BENCHMARK(BM_BothUpdates) GRIDS;
BENCHMARK(BM_Iteration) GRIDS;
BENCHMARK(BM_WholeStep) GRIDS;
