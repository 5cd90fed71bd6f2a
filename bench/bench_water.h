// The water for the step benchmarks: an n x n simulation with one drop in
// the middle, stepped three times, since the driver compiles each program's
// variants at its first draws.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_device.h"
#include "scene/water_simulation.h"

// False, with the benchmark skipped, when the device cannot hold the grid.
inline bool startWaterWithDrop(benchmark::State& state, IDirect3DDevice9* device, int n,
                               int iterations, WaterSimulation& water) {
    if (FAILED(water.build(device, n, n, WaterParameters{}))) {
        state.SkipWithError("the device cannot hold the grid");
        return false;
    }
    std::vector<float> drop((size_t)n * n, 0.0f);
    drop[(size_t)(n / 2) * n + n / 2] = 1.0f;
    if (!ran(state, water.setHeights(water.currentHeights, drop.data()))) return false;
    for (int warm = 0; warm < 3; ++warm)
        if (!ran(state, water.step(iterations))) return false;
    return true;
}
