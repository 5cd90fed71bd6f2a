/*
 * Times two vector operations on the device and words the result. Each loop runs until it is done,
 * an operation fails or the caller interrupts; the clock is read only after a complete loop and a
 * wait for the device. An early end returns at once, so the second loop does not run after a
 * broken first one.
 */
#include "scene/timing_benchmark.h"

#include <chrono>
#include <cwchar>

namespace {
// benchmarkText relies on this count: 1000 milliseconds / 10000 operations is its factor 0.1, so
// 2.5 seconds become 0.25 ms. The two must change together.
constexpr int kRepetitions = 10000;
// Operations between two questions whether to stop: a few milliseconds on
// the largest grids, nothing measurable against the operations themselves.
constexpr int kOperationsPerCheck = 8;

// The monotonic clock in seconds, as the framework's timer reads it.
double absoluteSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

BenchmarkTimes timeLibraryOperations(IDirect3DDevice9* device, WaterSimulation& water,
                                     bool (*interrupted)()) {
    BenchmarkTimes times;
    // Asks the caller at i = 0, 8, 16 and so on, thus also before the first operation, but looks
    // at the last result every time. Once interrupted is set it stays set.
    auto stop = [&](int i) {
        if (interrupted && i % kOperationsPerCheck == 0 && interrupted()) times.interrupted = true;
        return times.interrupted || FAILED(times.result);
    };
    clFloat reduced(device);
    double t0 = absoluteSeconds();
    for (int i = 0; i < kRepetitions && !stop(i); ++i)
        times.result = water.rightHandSide->vector().sum(&reduced);
    if (times.interrupted || FAILED(times.result)) return times;
    // Operations may still be queued on the device when the loop ends, so the wait belongs inside
    // the measured time.
    device->waitIdle();
    times.reduceSeconds = absoluteSeconds() - t0;
    // A fresh start, so that nothing of the first loop counts towards the additions.
    t0 = absoluteSeconds();
    for (int i = 0; i < kRepetitions && !stop(i); ++i)
        times.result = water.rightHandSide->vector().addScaled(water.nextHeights,
                                                               water.nextHeights, 1.0f, 1.0f);
    if (times.interrupted || FAILED(times.result)) return times;
    device->waitIdle();
    times.addSeconds = absoluteSeconds() - t0;
    return times;
}

std::wstring benchmarkText(int width, int height, const BenchmarkTimes& times) {
    wchar_t text[256];
    // Only a failure is told apart here. An interrupted run would be worded like a complete one,
    // so callers check interrupted themselves.
    if (FAILED(times.result)) {
        // swprintf takes the room in wide characters, not bytes, hence the division, which gives
        // 256.
        std::swprintf(text, sizeof text / sizeof *text,
                      L"vector size %i %i\nthe library's operations failed on the device (%s)",
                      width, height, clResultName(times.result));
        return text;
    }
    // Seconds for 10000 operations times 0.1 is milliseconds for one.
    std::swprintf(text, sizeof text / sizeof *text,
                  L"vector size %i %i\na vector reduce takes %gms\na vector-vector add takes %gms",
                  width, height, times.reduceSeconds * 0.1, times.addSeconds * 0.1);
    return text;
}
