// The timing benchmark: how long the library takes, at the grid's size, for
// its two most frequent operations: reducing a vector to one value and adding
// two vectors. Each loop of 10000 operations is followed by one wait for the
// device, so the times cover the work and not only its issuing.
#pragma once

#include <string>

#include "scene/water_simulation.h"

struct BenchmarkTimes {
    double reduceSeconds = 0;  // 10000 sums of the right-hand side
    double addSeconds = 0;     // 10000 additions into the next level
    bool interrupted = false;  // stopped early: the times mean nothing
    HRESULT result = S_OK;     // the first operation that failed: the times mean nothing
};

// Runs both loops on the simulation's vectors. The additions overwrite the
// next level, so the caller makes the water flat again afterwards. When
// `interrupted` is given, it is asked every few operations and the run stops
// as soon as it says true (a large grid takes a minute or more).
BenchmarkTimes timeLibraryOperations(IDirect3DDevice9* device, WaterSimulation& water,
                                     bool (*interrupted)() = nullptr);

// "vector size W H\na vector reduce takes Tms\na vector-vector add takes Tms",
// the times per single operation in milliseconds; for operations that
// failed, which one and why.
std::wstring benchmarkText(int width, int height, const BenchmarkTimes& times);
