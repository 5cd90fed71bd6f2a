// The software rasteriser's thread choice: the rule, what the choice does to
// LP_NUM_THREADS before and after the driver starts, and what the statistics
// lines say about it.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/library_names.h"
#include "platform/d3d9/headless.h"
#include "platform/d3d9/rasterizer_threads.h"

namespace {

const char kLlvmpipe[] = "llvmpipe (LLVM 15.0.6, 256 bits)";

std::string environmentThreads() {
    const char* value = std::getenv("LP_NUM_THREADS");
    return value ? value : "(unset)";
}

// The processors this test may run on: the rule's limit on a small machine.
int processorsHere() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace

RasterizerWork work(int gridWidth, int gridHeight, bool packed = true, int windowWidth = 0,
                    int windowHeight = 0) {
    RasterizerWork w;
    w.gridWidth = gridWidth;
    w.gridHeight = gridHeight;
    w.packedGrid = packed;
    w.windowWidth = windowWidth;
    w.windowHeight = windowHeight;
    return w;
}

// The rule's choices from its measured costs: one thread while a frame fits
// in a refresh on it, else the fewest that fit, else the fastest.
TEST(RasterizerThreads, OneThreadWhileAFrameFitsARefreshElseTheFewestThatFit) {
    struct Case {
        RasterizerWork work;
        int processors, threads;
    } cases[] = {
        // the simulator: the step alone, one thread up to about 680 x 680
        {work(1, 1), 15, 1},          {work(0, 0), 15, 1},          {work(512, 512), 15, 1},
        {work(680, 680), 15, 1},      {work(700, 700), 15, 2},      {work(1024, 1024), 15, 3},
        {work(1024, 1024), 2, 2},     {work(2048, 2048), 15, 11},   {work(512, 512, false), 15, 2},
        {work(1024, 1024, false), 15, 7}, {work(32768, 32768), 64, 64}, {work(1024, 1024), 1, 1},
        // the demo's window: one thread holds small grids
        {work(128, 128, true, 600, 600), 15, 1},  {work(256, 256, true, 640, 480), 15, 1},
        {work(512, 512, true, 600, 600), 15, 2},  {work(1024, 1024, true, 600, 600), 15, 3},
        // a screensaver's 1280 x 1024 window: its pixels alone take more than
        // a refresh on one thread
        {work(64, 51, true, 1280, 1024), 15, 2},   {work(256, 202, true, 1280, 1024), 15, 2},
        {work(512, 404, true, 1280, 1024), 15, 3}, {work(1024, 808, true, 1280, 1024), 15, 4},
        {work(1024, 808, true, 1280, 1024), 2, 2},
        // 1920 x 1080 and 3840 x 2160
        {work(64, 36, true, 1920, 1080), 15, 3},   {work(1024, 576, true, 1920, 1080), 15, 5},
        {work(64, 36, true, 3840, 2160), 15, 10},  {work(64, 36, true, 3840, 2160), 4, 4},
    };
    for (const Case& c : cases) {
        const RasterizerWork& w = c.work;
        EXPECT_EQ(rasterizerThreadsFor(w, c.processors), c.threads)
            << w.gridWidth << " x " << w.gridHeight << (w.packedGrid ? " packed" : " one a texel")
            << " in " << w.windowWidth << " x " << w.windowHeight << " on " << c.processors
            << " processors";
    }
    // Never fewer threads for a larger grid or a larger window.
    int previous = 1;
    for (int side = 16; side <= 2048; side += 16) {
        const int threads = rasterizerThreadsFor(work(side, side, true, 1280, 1024), 15);
        EXPECT_GE(threads, previous) << side;
        previous = threads;
    }
    EXPECT_LE(rasterizerThreadsFor(work(256, 256, true, 640, 480), 15),
              rasterizerThreadsFor(work(256, 256, true, 1920, 1080), 15));
}

TEST(RasterizerThreads, TheUsersCountStandsAndAChoiceAfterTheDriverStartsSetsNothing) {
    using Source = RasterizerThreadChoice::Source;
    EXPECT_EQ(rasterizerThreadChoice().source, Source::Unset);
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe), "") << "nothing chosen, nothing said";

    setenv("LP_NUM_THREADS", "3", 1);
    RasterizerThreadChoice given = chooseRasterizerThreads(work(128, 128));
    EXPECT_EQ(given.source, Source::Environment);
    EXPECT_EQ(given.threads, 3);
    EXPECT_EQ(environmentThreads(), "3");
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe), "LP_NUM_THREADS=3");

    unsetenv("LP_NUM_THREADS");
    RasterizerThreadChoice chosen = chooseRasterizerThreads(work(128, 96));
    EXPECT_EQ(chosen.source, Source::Grid);
    EXPECT_EQ(chosen.threads, 1);
    EXPECT_EQ(environmentThreads(), "0") << "one thread: the program's own";
    EXPECT_EQ(rasterizerThreadChoice().work.gridWidth, 128);
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe), "1 thread (chosen for 128x96)");
    unsetenv("LP_NUM_THREADS");
    // Three threads, or all there are on a smaller machine.
    const int expected = std::min(3, processorsHere());
    ASSERT_EQ(rasterizerThreadsFor(work(512, 410, true, 1280, 1024), processorsHere()), expected);
    chooseRasterizerThreads(work(512, 410, true, 1280, 1024));
    EXPECT_EQ(environmentThreads(), expected == 1 ? "0" : std::to_string(expected));
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe),
              std::to_string(expected) + (expected == 1 ? " thread" : " threads") +
                  " (chosen for 512x410 in 1280x1024)");
    EXPECT_EQ(rasterizerThreadsNote("Some GPU"), "") << "only llvmpipe reads the count";

    // Once a device exists the driver has read the variable: too late.
    IDirect3DDevice9* device = nullptr;
    ASSERT_TRUE(SUCCEEDED(createHeadlessDevice(8, 8, &device)));
    unsetenv("LP_NUM_THREADS");
    RasterizerThreadChoice late = chooseRasterizerThreads(work(1024, 1024));
    EXPECT_EQ(late.source, Source::TooLate);
    EXPECT_EQ(environmentThreads(), "(unset)");
    EXPECT_EQ(rasterizerThreadsNote(device->rendererName()), "");
    EXPECT_EQ(device->Release(), 0u);
}
