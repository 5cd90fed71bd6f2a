// How many threads the software rasteriser shades with, chosen from a frame's
// work: the grid's cells and the window's pixels.
//
// Mesa's llvmpipe splits every draw among LP_NUM_THREADS threads (by default
// one per processor) and reads that variable once, when the driver starts
// with the process's first GL display; with 0 it rasterises on the program's
// own thread. A draw that reads what the draw before it wrote waits for all
// of its threads: a hand-off a pass that costs processor time and wall time
// and grows with the thread count. A frame is some twenty passes, so threads
// pay only where one thread cannot finish a frame within a refresh.
//
// Contract of chooseRasterizerThreads(work):
//   - Call it before the process's first device or window exists: once the
//     driver has started, setting the variable changes nothing, so a later
//     call sets nothing and records that it came too late.
//   - When LP_NUM_THREADS is already set it does nothing: the user's count
//     stands, and is recorded as such.
//   - Otherwise it sets LP_NUM_THREADS from rasterizerThreadsFor the work and
//     the processors the process may run on: that many rasteriser threads,
//     or 0 for one, which makes llvmpipe rasterise on the program's own
//     thread. It cannot tell yet
//     whether the driver will be llvmpipe; other drivers ignore the variable.
//     Whether the choice applies is decided once the device exists, from the
//     renderer's name (rasterizerThreadsNote).
//   - It returns the choice and records it for the statistics lines.
// The count holds for the life of the process: a later change of the grid
// cannot change it.
#pragma once

#include <string>

namespace ondivex {

// What a frame asks of the rasteriser.
struct RasterizerWork {
    int gridWidth = 0, gridHeight = 0;
    bool packedGrid = true;  // the water's vectors hold four cells a texel
    int windowWidth = 0, windowHeight = 0;  // 0 x 0: no window (the simulator)
};

struct RasterizerThreadChoice {
    enum class Source {
        Unset,        // chooseRasterizerThreads was not called
        Environment,  // LP_NUM_THREADS was set before the call
        Grid,         // chosen for the grid
        TooLate,      // called after the driver had started: nothing set
    };
    Source source = Source::Unset;
    // Environment: the count in LP_NUM_THREADS (0 if not a number); Grid: the
    // threads that shade, the program's own counted (1 sets LP_NUM_THREADS=0).
    int threads = 0;
    RasterizerWork work;
};

RasterizerThreadChoice chooseRasterizerThreads(const RasterizerWork& work);

// What a frame costs on this design, measured with bench/thread_costs.sh
// (bench/README.md has the runs): the work at one thread, which threads
// share, and each pass's hand-off to them.
namespace rasterizer_costs {
// The water step a cell at one thread: four cells a texel, one a texel.
constexpr double kStepNsPerPackedCell = 35.0;
constexpr double kStepNsPerPlainCell = 90.0;
// The per-cell shading of the surface, in a window only, and the most cells
// it shades: one a block of 3 x 3 of the window's pixels (a finer grid is
// shaded at that resolution).
constexpr double kShadingNsPerCell = 41.0;
constexpr double kWindowPixelsPerShadedCell = 9.0;
// The pool drawn per pixel and the frame's way to the screen, a pixel of
// the window. The shading's own cost: measure it again when it changes.
constexpr double kNsPerWindowPixel = 16.0;
// The rest of a frame, on the program's own thread.
constexpr double kFixedMsPerFrame = 0.3;
// A frame's passes: the step's 18 and the shading's 3 at grids 256 to 1024.
constexpr int kPassesPerFrame = 21;
// A pass's hand-off to t rasteriser threads over none: processor time
// t * kHandOffCpuUsPerThread, wall time kHandOffWallUs + t * kHandOffWallUsPerThread.
constexpr double kHandOffCpuUsPerThread = 26.0;
constexpr double kHandOffWallUs = 19.0;
constexpr double kHandOffWallUsPerThread = 6.5;
// The display's rate the frames are paced to.
constexpr double kRefreshMs = 1000.0 / 60.0;
}  // namespace rasterizer_costs

// The rule, from those costs: one thread (the program's own) while its frame
// fits in a refresh; else the fewest threads, from 2 to `processors`, whose
// frame fits, its work shared among them plus the hand-offs of its passes;
// and where none fits, the count with the shortest frame. Each thread more
// costs processor time and only a frame that would miss the refresh gains
// from it. So (at the figures above) the simulator takes one thread up to
// about 680 x 680 cells and three at 1024 x 1024; a 1280 x 1024 window two
// from the smallest grid (its pixels alone take 21 ms on one thread), three
// at 512 x 404 and four at 1024 x 808; a 3840 x 2160 screen ten.
int rasterizerThreadsFor(const RasterizerWork& work, int processors);

// The last choice (Source::Unset before any).
const RasterizerThreadChoice& rasterizerThreadChoice();

// What the statistics lines add after the renderer's name: "1 thread (chosen
// for 128x128)", "2 threads (chosen for 256x205 in 1280x1024)" or
// "LP_NUM_THREADS=4" when the renderer is llvmpipe and a count was chosen or
// given; empty otherwise.
std::string rasterizerThreadsNote(const std::string& rendererName);

// Called when the GL driver starts (the first display is initialised); after
// it a choice comes too late.
void noteGLDriverStarting();

}  // namespace ondivex
