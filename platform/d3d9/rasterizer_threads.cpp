/*
 * Picks a thread count for Mesa's software rasteriser, passes it on through an environment
 * variable and words it for display. chooseRasterizerThreads has to run before
 * noteGLDriverStarting, after which it no longer sets a count. The outcome is kept in lastChoice,
 * from which rasterizerThreadsNote builds its text.
 */
#include "rasterizer_threads.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

RasterizerThreadChoice lastChoice;
bool driverStarted = false;

// The processors this process may run on.
int availableProcessors() {
    // The affinity mask counts, not the machine's total; if it cannot be read, one processor is
    // assumed.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
}

}  // namespace

int rasterizerThreadsForGrid(int gridWidth, int gridHeight, int processors) {
    // The product is taken in double, so large grids cannot overflow int. For 300 x 300, 90000 /
    // 16384 is 5.49, giving 5 threads on eight processors. Raising processors to at least 1 keeps
    // clamp's upper bound from falling below its lower one.
    const double cells = (double)std::max(gridWidth, 1) * std::max(gridHeight, 1);
    const double perThread = 128.0 * 128.0;
    const double fewUpTo = 512.0 * 512.0;  // up to here eight threads are as fast as more
    const double most = cells <= fewUpTo ? 8.0 : (double)std::max(processors, 1);
    return (int)std::clamp(std::floor(cells / perThread), 1.0,
                           std::min(most, (double)std::max(processors, 1)));
}

RasterizerThreadChoice chooseRasterizerThreads(int gridWidth, int gridHeight) {
    RasterizerThreadChoice choice;
    choice.gridWidth = gridWidth;
    choice.gridHeight = gridHeight;
    if (const char* given = std::getenv("LP_NUM_THREADS")) {
        choice.source = RasterizerThreadChoice::Source::Environment;
        // atoi gives 0 for text that is no number, and negative counts become 0 too.
        choice.threads = std::max(0, std::atoi(given));
    } else if (driverStarted) {
        choice.source = RasterizerThreadChoice::Source::TooLate;
    } else {
        choice.source = RasterizerThreadChoice::Source::Grid;
        choice.threads = rasterizerThreadsForGrid(gridWidth, gridHeight, availableProcessors());
        setenv("LP_NUM_THREADS", std::to_string(choice.threads).c_str(), 1);
    }
    lastChoice = choice;
    return choice;
}

const RasterizerThreadChoice& rasterizerThreadChoice() { return lastChoice; }

std::string rasterizerThreadsNote(const std::string& rendererName) {
    using Source = RasterizerThreadChoice::Source;
    const RasterizerThreadChoice& c = lastChoice;
    // A count below 1 covers no call, a late call and an unusable variable.
    if (rendererName.find("llvmpipe") == std::string::npos || c.threads < 1) return "";
    std::string note = std::to_string(c.threads) + (c.threads == 1 ? " thread" : " threads");
    if (c.source == Source::Environment) return note + " (LP_NUM_THREADS)";
    return note + " (chosen for " + std::to_string(c.gridWidth) + "x" +
           std::to_string(c.gridHeight) + ")";
}

void noteGLDriverStarting() { driverStarted = true; }
