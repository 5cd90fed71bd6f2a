// How many threads the software rasteriser shades with, chosen from a frame's
// work: the grid's cells and the window's pixels.
//
// Mesa's llvmpipe splits every draw among LP_NUM_THREADS threads (by default
// one per processor) and reads that variable once, when the driver starts
// with the process's first GL display. A draw that reads what the draw before
// it wrote waits for all of them, a fixed hand-off per pass that grows with
// the thread count and costs processor time: the water step is some 30
// passes, most of them over a few of the rasteriser's 64 x 64 tiles, so more
// threads than a frame needs buy little speed for much processor time.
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

// The rule: as many threads as it takes for each to shade at most a display
// refresh (16.7 ms) of a frame, at least one and at most `processors`; and,
// while the step's vectors hold at most 512 x 512 texels (a grid of 1024 x
// 1024 cells four to a texel, 512 x 512 one to a texel), whose many small
// passes share badly among threads, at most four or what the window's
// pixels alone take. A frame's work is estimated on one thread from the
// bench (README): 0.107 µs a cell four to a texel and 0.167 µs one to a texel
// (the step and the shading), 20 ns a pixel of the window (the pool drawn
// per pixel and the hand-over to the screen) and 1 ms besides. So a
// 1280 x 1024 window takes two threads up to a grid of about 240 x 240 cells
// (its pixels alone take more than one), three up to about 460 x 460 and
// four at 1024; a 3840 x 2160 screen ten for its pixels; the simulator one up
// to about 380 x 380 and two at 512.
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
