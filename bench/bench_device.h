// The library on a headless device for benchmarks (run them from the
// repository's root, where shader/ is found).
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "framework/library_names.h"
#include "gpu_core/cl_library.h"
#include "platform/d3d9/headless.h"

// True when `hr` succeeded; otherwise the benchmark is skipped with the
// failure's name, so that no time is reported for work that did not run.
inline bool ran(benchmark::State& state, HRESULT hr) {
    if (SUCCEEDED(hr)) return true;
    state.SkipWithError(clResultName(hr));
    return false;
}

class BenchLibrary {
public:
    explicit BenchLibrary(benchmark::State& state) {
        std::string reason;
        if (FAILED(createHeadlessDevice(64, 64, &device, &reason))) {
            state.SkipWithError(reason.c_str());
            device = nullptr;
        } else if (FAILED(clInitDevice(device))) {
            state.SkipWithError("the library does not start");
        }
    }
    ~BenchLibrary() {
        clReleaseDevice();
        if (device) device->Release();
    }
    bool ok() const { return device && clPool; }

    IDirect3DDevice9* device = nullptr;
};
