// The pacer's waits for a loop whose Present returns at once, one that
// blocks for the display, and one that falls behind.
#include <gtest/gtest.h>

#include "platform/dxut/frame_pacer.h"

namespace {

constexpr double kPeriod = 1.0 / 50.0;  // 20 ms, a rate the default does not have

// Runs `frames` frames that each render for `renderSeconds` and present in
// `presentSeconds`, sleeping as the pacer says; returns the time taken.
double runFrames(FramePacer& pacer, int frames, double renderSeconds, double presentSeconds) {
    double now = 0;
    for (int i = 0; i < frames; ++i) {
        now += renderSeconds + presentSeconds;
        now += pacer.waitAfterPresent(now, presentSeconds);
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

TEST(FramePacer, UnknownRateCountsAsSixtyHertz) {
    FramePacer pacer;
    for (double rate : {0.0, -1.0}) {
        pacer.setRefreshRate(rate);
        EXPECT_DOUBLE_EQ(pacer.refreshPeriod(), 1.0 / 60.0) << rate;
    }
    pacer.setRefreshRate(75);
    EXPECT_DOUBLE_EQ(pacer.refreshPeriod(), 1.0 / 75.0);
}
