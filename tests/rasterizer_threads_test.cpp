// The software rasteriser's thread choice: the rule, what the choice does to
// LP_NUM_THREADS before and after the driver starts, and what the statistics
// lines say about it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/d3d9/headless.h"
#include "platform/d3d9/rasterizer_threads.h"

namespace {

const char kLlvmpipe[] = "llvmpipe (LLVM 15.0.6, 256 bits)";

std::string environmentThreads() {
    const char* value = std::getenv("LP_NUM_THREADS");
    return value ? value : "(unset)";
}

}  // namespace

TEST(RasterizerThreads, OneThreadPer128By128CellsUpToEightThenAllProcessorsBeyond512Squared) {
    struct Case {
        int w, h, processors, threads;
    } cases[] = {
        {1, 1, 15, 1},        {128, 128, 15, 1},    {181, 181, 15, 1},    {182, 182, 15, 2},
        {1024, 16, 15, 1},    {256, 256, 15, 4},    {384, 384, 15, 8},    {512, 512, 15, 8},
        {4096, 64, 15, 8},    {513, 512, 15, 15},   {1024, 1024, 15, 15}, {2048, 2048, 15, 15},
        {512, 512, 1, 1},     {256, 256, 3, 3},     {1024, 1024, 6, 6},   {0, 0, 15, 1},
        {32768, 32768, 64, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rasterizerThreadsForGrid(c.w, c.h, c.processors), c.threads)
            << c.w << " x " << c.h << " on " << c.processors << " processors";
    // Never fewer threads for a larger grid.
    int previous = 1;
    for (int side = 16; side <= 2048; side += 16) {
        int threads = rasterizerThreadsForGrid(side, side, 15);
        EXPECT_GE(threads, previous) << side;
        previous = threads;
    }
}

TEST(RasterizerThreads, TheUsersCountStandsAndAChoiceAfterTheDriverStartsSetsNothing) {
    using Source = RasterizerThreadChoice::Source;
    EXPECT_EQ(rasterizerThreadChoice().source, Source::None);
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe), "") << "nothing chosen, nothing said";

    setenv("LP_NUM_THREADS", "3", 1);
    RasterizerThreadChoice given = chooseRasterizerThreads(128, 128);
    EXPECT_EQ(given.source, Source::Environment);
    EXPECT_EQ(given.threads, 3);
    EXPECT_EQ(environmentThreads(), "3");
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe), "3 threads (LP_NUM_THREADS)");

    unsetenv("LP_NUM_THREADS");
    RasterizerThreadChoice chosen = chooseRasterizerThreads(128, 96);
    EXPECT_EQ(chosen.source, Source::Grid);
    EXPECT_EQ(chosen.threads, 1);
    EXPECT_EQ(environmentThreads(), "1");
    EXPECT_EQ(rasterizerThreadChoice().gridWidth, 128);
    EXPECT_EQ(rasterizerThreadsNote(kLlvmpipe), "1 thread (chosen for 128x96)");
    EXPECT_EQ(rasterizerThreadsNote("Some GPU"), "") << "only llvmpipe reads the count";

    // Once a device exists the driver has read the variable: too late.
    IDirect3DDevice9* device = nullptr;
    ASSERT_TRUE(SUCCEEDED(createHeadlessDevice(8, 8, &device)));
    unsetenv("LP_NUM_THREADS");
    RasterizerThreadChoice late = chooseRasterizerThreads(1024, 1024);
    EXPECT_EQ(late.source, Source::TooLate);
    EXPECT_EQ(environmentThreads(), "(unset)");
    EXPECT_EQ(rasterizerThreadsNote(device->rendererName()), "");
    EXPECT_EQ(device->Release(), 0u);
}
