// The pacer's waits for a loop whose Present returns at once, one that
// blocks for the display, and one that falls behind; with a minimum frame
// time too.
#include <gtest/gtest.h>

#include "framework/dxut/frame_pacer.h"

namespace {

constexpr double kPeriod = 1.0 / 50.0;  // 20 ms, a rate the default does not have

// Runs `frames` frames that each render for `renderSeconds` and present in
// `presentSeconds`, sleeping as the pacer says; returns the time taken.
double runFrames(FramePacer& pacer, int frames, double renderSeconds, double presentSeconds,
                 bool vsync = true) {
    double now = 0;
    for (int i = 0; i < frames; ++i) {
        now += renderSeconds + presentSeconds;
        now += pacer.waitAfterPresent(now, presentSeconds, vsync);
    }
    return now;
}

}  // namespace

TEST(FramePacer, SpacesFramesOneRefreshApart) {
    struct Case {
        const char* what;
        double render, present;
        double expectedSeconds;  // for 100 frames
    };
    const Case cases[] = {
        // A fast loop waits out the rest of each refresh: 100 frames take 99
        // refreshes after the first frame.
        {"fast, swap returns at once", 0.002, 0.0005, 0.0025 + 99 * kPeriod},
        // A swap that takes most of a refresh was the display's wait: no more.
        {"swap blocks for the display", 0.002, 0.015, 100 * 0.017},
        // A loop slower than the display is never held back.
        {"slower than the display", 0.030, 0.0005, 100 * 0.0305},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        pacer.setRefreshRate(50);
        EXPECT_NEAR(runFrames(pacer, 100, c.render, c.present), c.expectedSeconds, 1e-9) << c.what;
    }
}

// A minimum frame time (a screensaver's -delay) spaces frames further apart
// than the display does, with vsync on or off, and never holds back a loop
// that is slower than it.
TEST(FramePacer, KeepsTheMinimumFrameTime) {
    struct Case {
        const char* what;
        double minimum, render, present;
        bool vsync;
        double expectedSeconds;  // for 100 frames
    };
    const Case cases[] = {
        {"fast loop, vsync on", 0.05, 0.002, 0.0005, true, 0.0025 + 99 * 0.05},
        {"fast loop, vsync off", 0.05, 0.002, 0.0005, false, 0.0025 + 99 * 0.05},
        {"swap blocks for the display", 0.05, 0.002, 0.015, true, 0.017 + 99 * 0.05},
        {"shorter than a refresh, vsync on", 0.005, 0.002, 0.0005, true, 0.0025 + 99 * kPeriod},
        {"shorter than a refresh, vsync off", 0.005, 0.002, 0.0005, false, 0.0025 + 99 * 0.005},
        {"slower than the minimum", 0.05, 0.060, 0.0005, true, 100 * 0.0605},
        {"none, vsync off: as fast as it comes", 0, 0.002, 0.0005, false, 100 * 0.0025},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        pacer.setRefreshRate(50);
        pacer.setMinimumFrameTime(c.minimum);
        EXPECT_NEAR(runFrames(pacer, 100, c.render, c.present, c.vsync), c.expectedSeconds, 1e-9)
            << c.what;
    }
}

TEST(FramePacer, WaitsAtMostOneRefreshAndRestarts) {
    FramePacer pacer;
    pacer.setRefreshRate(50);
    EXPECT_EQ(pacer.waitAfterPresent(1.0, 0.0), 0.0);  // the first frame has no earlier one
    const double wait = pacer.waitAfterPresent(1.001, 0.0);
    EXPECT_NEAR(wait, kPeriod - 0.001, 1e-12);
    EXPECT_LE(wait, kPeriod);
    pacer.restart();
    EXPECT_EQ(pacer.waitAfterPresent(1.002, 0.0), 0.0);
}

// A swap that waited for the display now and then: the fast frame after it
// still keeps a refresh from it, with or without a short minimum frame time.
TEST(FramePacer, AFastFrameAfterABlockedSwapStillWaitsForTheRefresh) {
    for (double minimum : {0.0, 0.005}) {
        FramePacer pacer;
        pacer.setRefreshRate(50);
        pacer.setMinimumFrameTime(minimum);
        EXPECT_EQ(pacer.waitAfterPresent(1.0, 0.015), 0.0) << minimum;  // the display paced it
        EXPECT_NEAR(pacer.waitAfterPresent(1.003, 0.0005), kPeriod - 0.003, 1e-12) << minimum;
    }
}

TEST(FramePacer, UnknownRateCountsAsSixtyHertz) {
    FramePacer pacer;
    for (double rate : {0.0, -1.0}) {
        pacer.setRefreshRate(rate);
        EXPECT_DOUBLE_EQ(pacer.refreshPeriod(), 1.0 / 60.0) << rate;
    }
    pacer.setRefreshRate(75);
    EXPECT_DOUBLE_EQ(pacer.refreshPeriod(), 1.0 / 75.0);
}
