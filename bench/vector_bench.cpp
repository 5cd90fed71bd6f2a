// The library's reductions and weighted addition at 256², 512² and 1024², next
// to plain CPU loops over the same data. Each GPU iteration is queued work;
// the device is waited for once per batch, so the time covers the work.
#include <vector>

#include "bench_device.h"
#include "framework/library_names.h"
#include "gpu_core/cl_float.h"
#include "gpu_core/cl_vector.h"

namespace {

// Iterations queued between two waits for the device; a larger batch spreads the cost of waiting
// over more operations.
constexpr int kBatch = 32;

// Repeatable test data from 0 to 1.00: index 1 gives 0.37 and index 3 gives 0.10 (111 % 101 = 10).
// As 37 and 101 share no factor, the pattern repeats only after 101 elements.
std::vector<float> values(size_t n) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = (float)((i * 37) % 101) * 0.01f;
    return out;
}

enum class Op { Sum, Dot, AddScaled };

void gpuOperation(benchmark::State& state, Op op) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    std::vector<float> data = values((size_t)n * n);
    {
        clVector1 a(library.device, n, n, false), b(library.device, n, n, false);
        clFloat result(library.device);
        if (!ran(state, a.setData(data.data())) || !ran(state, b.setData(data.data()))) return;
        int count = 0;
        for (auto _ : state) {
            // Sums and dot products go to a device-side result that is not read back. The addition
            // overwrites its own operand with b = a + 0.5b; starting from b = a it passes 1.5a and
            // 1.75a and settles towards 2a, so the values stay bounded however many iterations
            // run.
            const HRESULT hr = op == Op::Sum   ? a.sum(&result)
                               : op == Op::Dot ? a.dot(&b, &result)
                                               : a.addScaled(&b, &b, 1.0f, 0.5f);
            if (!ran(state, hr)) break;
            if (++count % kBatch == 0) library.device->waitIdle();
        }
        // Finishes a last partial batch, such as the 4 iterations left after 96 of 100, before the
        // vectors are destroyed.
        library.device->waitIdle();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n * n);
}

// Here n is the number of elements, the square of the benchmark's argument, whereas gpuOperation's
// n is the side of the grid. Both report elements processed.
void cpuOperation(benchmark::State& state, Op op) {
    const size_t n = (size_t)state.range(0) * state.range(0);
    std::vector<float> a = values(n), b = values(n);
    for (auto _ : state) {
        if (op == Op::AddScaled) {
            for (size_t i = 0; i < n; ++i) b[i] = a[i] + 0.5f * b[i];
            // Without this the compiler could drop stores that nothing reads.
            benchmark::DoNotOptimize(b.data());
        } else {
            float sum = 0;
            if (op == Op::Sum)
                for (size_t i = 0; i < n; ++i) sum += a[i];
            else
                for (size_t i = 0; i < n; ++i) sum += a[i] * b[i];
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n);
}

void BM_GpuSum(benchmark::State& s) { gpuOperation(s, Op::Sum); }
void BM_GpuDot(benchmark::State& s) { gpuOperation(s, Op::Dot); }
void BM_GpuAddScaled(benchmark::State& s) { gpuOperation(s, Op::AddScaled); }
void BM_CpuSum(benchmark::State& s) { cpuOperation(s, Op::Sum); }
void BM_CpuDot(benchmark::State& s) { cpuOperation(s, Op::Dot); }
void BM_CpuAddScaled(benchmark::State& s) { cpuOperation(s, Op::AddScaled); }

}  // namespace

#define SIZES ->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_GpuSum) SIZES;
BENCHMARK(BM_CpuSum) SIZES;
BENCHMARK(BM_GpuDot) SIZES;
BENCHMARK(BM_CpuDot) SIZES;
BENCHMARK(BM_GpuAddScaled) SIZES;
BENCHMARK(BM_CpuAddScaled) SIZES;
