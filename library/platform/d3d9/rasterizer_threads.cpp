/*
 * Predicts a frame's time for each thread count from measured costs, picks a count and passes it
 * to llvmpipe through the LP_NUM_THREADS environment variable. The choice must be made before
 * noteGLDriverStarting is called, because that call sets a flag which is not cleared again and
 * turns later choices into TooLate. The last choice is kept in a file-wide variable, from which
 * the statistics note is built once the renderer's name is known.
 */
#include "rasterizer_threads.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ondivex {

namespace {

RasterizerThreadChoice lastChoice;
bool driverStarted = false;

// The processors this process may run on.
int availableProcessors() {
    cpu_set_t set;
    // The affinity mask counts only the processors this process is allowed, which can be fewer
    // than the machine has. If the call fails, one processor is assumed.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
}

}  // namespace

int rasterizerThreadsFor(const RasterizerWork& work, int processors) {
    using namespace rasterizer_costs;
    const double cells = (double)std::max(work.gridWidth, 1) * std::max(work.gridHeight, 1);
    const double pixels = (double)std::max(work.windowWidth, 0) * std::max(work.windowHeight, 0);
    const double stepNs = work.packedGrid ? kStepNsPerPackedCell : kStepNsPerPlainCell;
    // A 1280 x 1024 window shades at most 1310720 / 9, about 145600 cells, however fine the grid
    // is.
    const double shadedCells = std::min(cells, pixels / kWindowPixelsPerShadedCell);
    // The work threads share, in ms at one thread.
    const double sharedMs =
        (cells * stepNs + shadedCells * kShadingNsPerCell + pixels * kNsPerWindowPixel) * 1e-6;
    // For a packed 1024 x 1024 grid without a window the shared work is 36.7 ms. One thread takes
    // 37.0 ms, two take 0.3 + 18.35 + 0.67 = 19.3 ms, and three take 0.3 + 12.2 + 0.8 = 13.3 ms,
    // the first to fit in 16.7 ms.
    const auto frameMs = [&](int threads) {
        if (threads == 1) return kFixedMsPerFrame + sharedMs;
        const double handOffUs = kHandOffWallUs + threads * kHandOffWallUsPerThread;
        return kFixedMsPerFrame + sharedMs / threads + kPassesPerFrame * handOffUs * 1e-3;
    };
    const int most = std::max(processors, 1);
    int fastest = 1;
    for (int threads = 1; threads <= most; ++threads) {
        if (frameMs(threads) <= kRefreshMs) return threads;
        // Hand-offs grow with the count, so more threads can be slower; on a tie the smaller count
        // stays.
        if (frameMs(threads) < frameMs(fastest)) fastest = threads;
    }
    return fastest;
}

RasterizerThreadChoice chooseRasterizerThreads(const RasterizerWork& work) {
    RasterizerThreadChoice choice;
    choice.work = work;
    if (const char* given = std::getenv("LP_NUM_THREADS")) {
        choice.source = RasterizerThreadChoice::Source::Environment;
        // Text that is not a number reads as 0, and a negative count is raised to 0.
        choice.threads = std::max(0, std::atoi(given));
    } else if (driverStarted) {
        choice.source = RasterizerThreadChoice::Source::TooLate;
    } else {
        choice.source = RasterizerThreadChoice::Source::Grid;
        choice.threads = rasterizerThreadsFor(work, availableProcessors());
        // One thread is the program's own: llvmpipe then rasterises where
        // the program flushes, without handing each pass to a thread of its
        // own and waiting for it (a fifth less processor time a frame).
        const int workers = choice.threads == 1 ? 0 : choice.threads;
        setenv("LP_NUM_THREADS", std::to_string(workers).c_str(), 1);
    }
    lastChoice = choice;
    return choice;
}

const RasterizerThreadChoice& rasterizerThreadChoice() { return lastChoice; }

std::string rasterizerThreadsNote(const std::string& rendererName) {
    using Source = RasterizerThreadChoice::Source;
    const RasterizerThreadChoice& c = lastChoice;
    if (rendererName.find("llvmpipe") == std::string::npos) return "";
    if (c.source == Source::Environment) return "LP_NUM_THREADS=" + std::to_string(c.threads);
    // Unset and TooLate leave the count at 0 and end here. Environment is answered above, since 0
    // is a real setting there.
    if (c.threads < 1) return "";
    std::string note = std::to_string(c.threads) + (c.threads == 1 ? " thread" : " threads");
    const RasterizerWork& w = c.work;
    note += " (chosen for " + std::to_string(w.gridWidth) + "x" + std::to_string(w.gridHeight);
    if (w.windowWidth > 0 && w.windowHeight > 0)
        note += " in " + std::to_string(w.windowWidth) + "x" + std::to_string(w.windowHeight);
    return note + ")";
}

void noteGLDriverStarting() { driverStarted = true; }

}  // namespace ondivex
