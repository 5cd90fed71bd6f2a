// How many threads the software rasteriser shades with, chosen from the grid.
//
// Mesa's llvmpipe splits every draw among LP_NUM_THREADS threads (by default
// one per processor) and reads that variable once, when the driver starts
// with the process's first GL display. A draw that reads what the draw before
// it wrote waits for all of them, a fixed hand-off per pass that grows with
// the thread count. The water step is some 50 to 70 passes, so small grids run
// fastest on one thread and large grids on all processors.
//
// Contract of chooseRasterizerThreads(gridWidth, gridHeight):
//   - Call it before the process's first device or window exists: once the
//     driver has started, setting the variable changes nothing, so a later
//     call sets nothing and records that it came too late.
//   - When LP_NUM_THREADS is already set it does nothing: the user's count
//     stands, and is recorded as such.
//   - Otherwise it sets LP_NUM_THREADS to rasterizerThreadsForGrid for the
//     grid and the processors the process may run on. It cannot tell yet
//     whether the driver will be llvmpipe; other drivers ignore the variable.
//     Whether the choice applies is decided once the device exists, from the
//     renderer's name (rasterizerThreadsNote).
//   - It returns the choice and records it for the statistics lines.
// The count holds for the life of the process: a later change of the grid
// cannot change it.
#pragma once

#include <string>

struct RasterizerThreadChoice {
    enum class Source {
        None,         // chooseRasterizerThreads was not called
        Environment,  // LP_NUM_THREADS was set before the call
        Grid,         // chosen for the grid
        TooLate,      // called after the driver had started: nothing set
    };
    Source source = Source::None;
    int threads = 0;  // Environment, Grid: the count in LP_NUM_THREADS (0 if not a number)
    int gridWidth = 0;
    int gridHeight = 0;
};

RasterizerThreadChoice chooseRasterizerThreads(int gridWidth, int gridHeight);

// The rule: one thread for every 128 x 128 cells of the grid, at least one,
// at most eight up to 512 x 512 cells and all `processors` above: one thread
// up to 181 x 181, two from 182 x 182, four at 256 x 256, eight from about
// 362 x 362 to 512 x 512, all processors beyond. llvmpipe splits a draw among its threads by 64 x 64
// tiles, so a 128 x 128 pass has four tiles to share, and the reductions'
// shrinking passes fewer still; and every pass that reads the previous one
// waits for all threads. Measured on the water step (README): up to 512 x 512
// four or eight threads are as fast as fifteen, beyond it all of them win.
int rasterizerThreadsForGrid(int gridWidth, int gridHeight, int processors);

// The last choice (Source::None before any).
const RasterizerThreadChoice& rasterizerThreadChoice();

// What the statistics lines add after the renderer's name: "1 thread (chosen
// for 128x128)" or "4 threads (LP_NUM_THREADS)" when the renderer is llvmpipe
// and a count was chosen or given; empty otherwise.
std::string rasterizerThreadsNote(const std::string& rendererName);

// Called when the GL driver starts (the first display is initialised); after
// it a choice comes too late.
void noteGLDriverStarting();
