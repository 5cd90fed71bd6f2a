// Iterations per second of the two ways to solve, on the water's own system
// at 512 × 512 (four cells a texel) after a drop, with a velocity high
// enough (e = 32) that 256 iterations do not exhaust float: solve(n), which reads
// nothing back, and solveToTolerance() with a tolerance it cannot reach and
// a cap of n, which reads r·r and p·A·p back at each check (every iteration
// at first, then about a sixteenth of those run so far). Each repetition
// starts the solve afresh from the same x; the counter is iterations a
// second of wall time, the device waited for.
#include "bench_device.h"
#include "bench_water.h"

namespace {

constexpr int kIterations = 256;

void solveAfterDrop(benchmark::State& state, bool toTolerance) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    WaterSimulation water;
    if (!startWaterWithDrop(state, library.device, n, 2, water)) return;
    if (!ran(state, water.setVelocity(8.0f))) return;
    clConjGradSolver& solver = *water.solver;
    solver.setTolerance(0.0f);
    solver.setMaxIterations(kIterations);
    auto solve = [&] {
        if (!toTolerance) return solver.solve(kIterations) == kIterations;
        solver.restart();
        return solver.solveToTolerance() == clSolveStatus::capReached &&
               solver.iterations() == kIterations;
    };
    if (!solve()) state.SkipWithError(clResultName(solver.result()));
    library.device->waitIdle();
    const uint64_t readBacks = library.device->counters().readBacks;
    for (auto _ : state) {
        if (!solve()) {
            state.SkipWithError(clResultName(solver.result()));
            break;
        }
        library.device->waitIdle();
    }
    state.counters["iterations/s"] =
        benchmark::Counter(kIterations, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["readbacks"] =
        (double)(library.device->counters().readBacks - readBacks) / (double)state.iterations();
    water.release();
}

void BM_SolveFixed(benchmark::State& state) { solveAfterDrop(state, false); }
void BM_SolveToTolerance(benchmark::State& state) { solveAfterDrop(state, true); }

}  // namespace

BENCHMARK(BM_SolveFixed)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SolveToTolerance)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
