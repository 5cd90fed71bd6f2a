// The water scene on the headless device: where drops land, when rain falls,
// what the shaded surface shows, the timing benchmark and a rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "device_textures.h"
#include "headless_fixture.h"
#include "library_fixture.h"
#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"
#include "scene/timing_benchmark.h"
#include "scene/water_scene.h"
#include "scene_fixture.h"

namespace {

// ---- rain, on the processor

// The first values of the 15-bit generator with state * 214013 + 2531011
// from state 1, as published for that recurrence.
const int kFirstRandomValues[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};

TEST(RainTest, DropsFallInTheFirstFrameThenEveryIntervalPlusOneFrames) {
    struct Case {
        int interval;
        std::vector<int> dropFrames;  // within the first 30 frames
    };
    const Case cases[] = {
        {1, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28}},
        {10, {0, 11, 22}},
        {100, {0}},
    };
    for (const Case& c : cases) {
        Rain rain;
        rain.rainEnabled = true;
        rain.rainInterval = c.interval;
        std::vector<int> frames;
        float x, y;
        for (int frame = 0; frame < 30; ++frame)
            if (rain.dropThisFrame(&x, &y)) frames.push_back(frame);
        EXPECT_EQ(frames, c.dropFrames) << "interval " << c.interval;
    }
}

TEST(RainTest, PositionsComeFromTheGeneratorInsideThePoolAndRepeat) {
    Rain first, second;
    first.rainEnabled = second.rainEnabled = true;
    first.rainInterval = second.rainInterval = 1;  // a drop every second frame
    for (int drop = 0; drop < 4; ++drop) {
        float x1, y1, x2, y2;
        ASSERT_TRUE(first.dropThisFrame(&x1, &y1));
        ASSERT_TRUE(second.dropThisFrame(&x2, &y2));
        EXPECT_FALSE(first.dropThisFrame(&x2, &y2));
        EXPECT_FALSE(second.dropThisFrame(&x2, &y2));
        // The first value drawn is the vertical coordinate, the second the horizontal.
        EXPECT_FLOAT_EQ(y1, kFirstRandomValues[2 * drop] / 32767.0f) << "drop " << drop;
        EXPECT_FLOAT_EQ(x1, kFirstRandomValues[2 * drop + 1] / 32767.0f) << "drop " << drop;
        EXPECT_TRUE(x1 >= 0 && x1 <= 1 && y1 >= 0 && y1 <= 1);
    }
    for (int drop = 0; drop < 20; ++drop) {
        float x1, y1, x2, y2;
        first.dropThisFrame(&x1, &y1);
        second.dropThisFrame(&x2, &y2);
        first.dropThisFrame(&x1, &y1);
        second.dropThisFrame(&x2, &y2);
        EXPECT_EQ(x1, x2);
        EXPECT_EQ(y1, y2);
        EXPECT_TRUE(x1 >= 0 && x1 <= 1 && y1 >= 0 && y1 <= 1);
    }
}

TEST(RainTest, ASeedStartsTheSequenceFromThatState) {
    // State 1 is the generator's own start; 2745024 = 1 * 214013 + 2531011 is
    // the state after the first value, so the published sequence goes on.
    struct Case {
        std::uint32_t seed;
        const int* values;
    };
    const Case cases[] = {{1, kFirstRandomValues}, {2745024, kFirstRandomValues + 1}};
    for (const Case& c : cases) {
        RainPositions positions;
        positions.next();  // a seed replaces whatever was drawn before
        positions.seed(c.seed);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(positions.next(), c.values[i]) << "seed " << c.seed << ", value " << i;
    }
    // Another seed, other drops.
    Rain fixed, seeded;
    fixed.rainEnabled = seeded.rainEnabled = true;
    seeded.positions.seed(123456789);
    float x1, y1, x2, y2;
    ASSERT_TRUE(fixed.dropThisFrame(&x1, &y1));
    ASSERT_TRUE(seeded.dropThisFrame(&x2, &y2));
    EXPECT_TRUE(x1 != x2 || y1 != y2);
}

TEST(RainTest, SwitchingOffAndOnKeepsTheCountdown) {
    Rain rain;
    rain.rainEnabled = true;
    rain.rainInterval = 5;
    float x, y;
    ASSERT_TRUE(rain.dropThisFrame(&x, &y));  // countdown 5
    EXPECT_FALSE(rain.dropThisFrame(&x, &y));  // 4
    rain.rainEnabled = false;
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(rain.dropThisFrame(&x, &y));
    rain.rainEnabled = true;
    EXPECT_EQ(rain.rainCountdown, 4);
    int frames = 0;
    while (!rain.dropThisFrame(&x, &y)) ++frames;
    EXPECT_EQ(frames, 4);
}

TEST(BenchmarkTextTest, GivesMillisecondsPerOperation) {
    BenchmarkTimes times;
    times.reduceSeconds = 1.5;
    times.addSeconds = 0.25;
    EXPECT_EQ(benchmarkText(512, 256, times),
              L"vector size 512 256\na vector reduce takes 0.15ms\na vector-vector add takes 0.025ms");
}

// ---- the scene on the device

struct Rgb {
    double r, g, b;
};

double brightest(const Rgb& p) { return std::max({p.r, p.g, p.b}); }
double difference(const Rgb& a, const Rgb& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

class WaterSceneTest : public SceneTest {
protected:
    // The pool as a screen of screenWidth x screenHeight pixels shows it: the
    // per-cell pass, then the final draw into a target of the screen's size.
    std::vector<Rgb> picture() {
        const UINT w = (UINT)screenWidth, h = (UINT)screenHeight;
        Target screen = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT);
        IDirect3DSurface9* backBuffer = nullptr;
        device->GetRenderTarget(0, &backBuffer);
        EXPECT_EQ(scene.renderSurface(device), S_OK);
        device->SetRenderTarget(0, screen.surface);
        device->BeginScene();
        EXPECT_EQ(scene.drawPool(device, false), S_OK);
        device->EndScene();
        device->SetRenderTarget(0, backBuffer);
        backBuffer->Release();
        const std::vector<BYTE> bgra = readBackBytes(device, screen.surface, w, h, D3DFMT_A8R8G8B8);
        screen.release();
        std::vector<Rgb> out(bgra.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = {(double)bgra[4 * i + 2], (double)bgra[4 * i + 1], (double)bgra[4 * i]};
        return out;
    }

    // The scene on a screen of the given size, with the grid that follows
    // the water's shape, `longerSide` cells along its longer side.
    void buildOnScreen(int width, int height, int longerSide) {
        screenWidth = width, screenHeight = height;
        int gridWidth = 0, gridHeight = 0;
        gridForWater(poolLayoutFor(width, height), longerSide, &gridWidth, &gridHeight);
        build(gridWidth, gridHeight);
    }

    // Whether a pixel lies on the water, `margin` pixels or more inside its edges.
    bool onWater(int x, int y, double margin = 0) const {
        const PoolLayout& l = scene.layout();
        return x + 0.5 >= l.waterLeft + margin && x + 0.5 <= l.waterRight - margin &&
               y + 0.5 >= l.waterTop + margin && y + 0.5 <= l.waterBottom - margin;
    }

    // Steps of the scene's frame, with rain when rainEvery has started it.
    void steps(int n) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(scene.frameMove(device, FrameInput{}, rain_), S_OK);
    }
    void rainEvery(int interval) {
        rain_.rainEnabled = true;
        rain_.rainInterval = interval;
    }

private:
    Rain rain_;
};

// Where a grid's values differ from zero (or from another picture) by more
// than a threshold: how many, how far the farthest lies from a point, and
// the bounding box.
struct Spread {
    int count = 0;
    double farthest = 0;
    int strongestX = -1, strongestY = -1;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

template <class Difference>
Spread spreadAround(int width, int height, double centreX, double centreY, double threshold,
                    Difference difference) {
    Spread s;
    double strongest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = difference(x, y);
            if (d <= threshold) continue;
            ++s.count;
            s.farthest = std::max(s.farthest, std::hypot(x + 0.5 - centreX, y + 0.5 - centreY));
            s.left = std::min(s.left, x), s.right = std::max(s.right, x);
            s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
            if (d > strongest) strongest = d, s.strongestX = x, s.strongestY = y;
        }
    return s;
}

TEST_F(WaterSceneTest, ADropChangesTheHeightsOnlyAroundItsPosition) {
    build(64, 64);
    // On a 64 grid a click is 3.5 cells wide and reaches 5 widths.
    const double reach = 5 * 3.5;
    struct Case {
        float x, y;             // fractions of the water from its top-left corner
        double cellX, cellY;    // the drop's centre in cells from the top-left corner
    };
    const Case cases[] = {
        {0.25f, 0.25f, 16, 16},
        {0.5f, 0.0f, 32, 0},      // the top edge: "f4Position" y = 1
        {0.75f, 1.0f, 48, 64},    // the bottom edge
        {1.3f, 0.5f, 83.2, 32},   // beyond the right edge: nothing lands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drop at " << c.x << ", " << c.y);
        EXPECT_EQ(scene.flatten(), S_OK);
        scene.insertDrop(device, c.x, c.y);
        const std::vector<float> h = heights();
        const Spread s = spreadAround(64, 64, c.cellX, c.cellY, 0.0,
                                      [&](int x, int y) { return std::fabs(h[y * 64 + x]); });
        EXPECT_LE(s.farthest, reach);
        if (c.x > 1) {
            EXPECT_EQ(s.count, 0);
            continue;
        }
        EXPECT_GT(s.count, 8);
        // The highest point is the cell nearest the centre.
        EXPECT_LE(std::hypot(s.strongestX + 0.5 - c.cellX, s.strongestY + 0.5 - c.cellY), 1.0);
    }
}

// A drop is a raised middle in a train of rings whose volume is zero: the
// pool neither rises nor sinks, and a rain drop is smaller than a click.
TEST_F(WaterSceneTest, ADropIsATrainOfRingsAroundARaisedMiddleAndRainDropsAreSmaller) {
    build(128, 128);
    struct Extent {
        double sum = 0, absoluteSum = 0, top = 0, reach = 0;
        int signChanges = 0;
    };
    auto extentOf = [&](const std::vector<float>& h) {
        Extent e;
        float last = 0;
        for (int x = 64; x < 128; ++x) {  // along the row through the centre, outward
            const float v = h[64 * 128 + x];
            if (std::fabs(v) > 1e-3f) {
                if (last != 0 && (v > 0) != (last > 0)) ++e.signChanges;
                last = v, e.reach = x - 64;
            }
        }
        for (float v : h) e.sum += v, e.absoluteSum += std::fabs(v), e.top = std::max(e.top, (double)v);
        return e;
    };
    scene.insertDrop(device, 0.5f, 0.5f, DropKind::click);
    const Extent click = extentOf(heights());
    EXPECT_EQ(scene.flatten(), S_OK);
    scene.insertDrop(device, 0.5f, 0.5f, DropKind::rain);
    const Extent rain = extentOf(heights());
    EXPECT_GT(click.top, 0.3);
    EXPECT_GE(click.signChanges, 3) << "a crest, a trough, a crest and a trough";
    EXPECT_LT(std::fabs(click.sum), 0.01 * click.absoluteSum) << "volume";
    EXPECT_LT(rain.top, 0.8 * click.top);
    EXPECT_LT(rain.reach, click.reach);
}

// Still water shows the floor per pixel of the screen: a grid of 32 cells
// draws the grout as crisply as one of 192 in the same window, and nothing
// moves without drops.
TEST_F(WaterSceneTest, StillWaterShowsTheFloorAsCrisplyAtACoarseGridAsAtAFineOne) {
    // The mean step between neighbouring pixels on the water, away from its
    // edges: blurring the floor lowers it.
    auto crispness = [&](const std::vector<Rgb>& p) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x + 1 < screenWidth; ++x)
                if (onWater(x, y, 12) && onWater(x + 1, y, 12))
                    sum += difference(p[y * screenWidth + x], p[y * screenWidth + x + 1]), ++n;
        return sum / n;
    };
    double crisp[2] = {};
    const int grids[2] = {32, 192};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "grid " << grids[i]);
        scene.release();
        buildOnScreen(400, 300, grids[i]);
        const std::vector<Rgb> still = picture();
        steps(3);
        EXPECT_TRUE(std::equal(still.begin(), still.end(), picture().begin(),
                               [](const Rgb& a, const Rgb& b) { return difference(a, b) == 0; }))
            << "still water moved";
        crisp[i] = crispness(still);
    }
    // The grout of a tile of 20 pixels is two or three pixels wide; its edges
    // and the tiles' glaze give a mean step of a few levels.
    EXPECT_GT(crisp[1], 2.0);
    EXPECT_GT(crisp[0], 0.97 * crisp[1]);
}

// In a 2 : 1 window the grid takes the water's shape: the floor's tiles are
// as tall as they are wide and a drop's rings are round on the screen.
TEST_F(WaterSceneTest, InAWideWindowTilesAreSquareAndRingsRound) {
    buildOnScreen(400, 200, 128);
    ASSERT_EQ(scene.width(), 128);
    ASSERT_EQ(scene.height(), 62);
    const std::vector<Rgb> still = picture();
    const PoolLayout& l = scene.layout();
    // The grout repeats once a tile along both axes: the lag at which the
    // steps of the mean brightness of the water's columns (or rows) best
    // match themselves (steps, so that the light's slow falloff toward the
    // walls does not count).
    auto period = [&](bool columns) {
        const int n = columns ? screenWidth : screenHeight;
        std::vector<double> profile, steps;
        for (int i = 0; i < n; ++i) {
            double sum = 0;
            int count = 0;
            for (int j = 0; j < (columns ? screenHeight : screenWidth); ++j) {
                const int x = columns ? i : j, y = columns ? j : i;
                if (onWater(x, y, 20)) sum += brightest(still[y * screenWidth + x]), ++count;
            }
            if (count) profile.push_back(sum / count);
        }
        for (size_t i = 0; i + 1 < profile.size(); ++i) steps.push_back(profile[i + 1] - profile[i]);
        int best = 0;
        double bestMatch = -1e30;
        for (int lag = 6; lag <= 20; ++lag) {
            double match = 0;
            for (size_t i = 0; i + lag < steps.size(); ++i) match += steps[i] * steps[i + lag];
            match /= (double)(steps.size() - lag);
            if (match > bestMatch) bestMatch = match, best = lag;
        }
        return best;
    };
    EXPECT_NEAR(period(true), l.tilePixels, 1.0);
    EXPECT_NEAR(period(false), l.tilePixels, 1.0);

    scene.insertDrop(device, 0.5f, 0.5f);
    steps(12);  // the rings still clear of the walls
    const std::vector<Rgb> now = picture();
    // The change's spread about the drop along each axis, weighted by how
    // much each pixel changed (the bounding box would follow whichever grout
    // line the rings happen to reach first).
    double sums[3] = {};
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            if (!onWater(x, y, 2)) continue;
            const double d = difference(now[y * screenWidth + x], still[y * screenWidth + x]);
            sums[0] += d * (x + 0.5 - 200) * (x + 0.5 - 200);
            sums[1] += d * (y + 0.5 - 100) * (y + 0.5 - 100);
            sums[2] += d;
        }
    ASSERT_GT(sums[2], 0);
    const double wide = std::sqrt(sums[0] / sums[2]), tall = std::sqrt(sums[1] / sums[2]);
    ASSERT_GT(tall, 10);
    EXPECT_NEAR(wide / tall, 1.0, 0.1) << wide << " x " << tall << " pixels";
}

// Figures of the water's pixels in a picture, as a person judges the light:
// the share with a channel at 250 or more, the share flat cyan (green and
// blue both at 250 or more), the median and the brightest 1 % of the grey
// levels, and the median of the grey levels' spread (standard deviation) in
// blocks of 32 x 32 pixels.
struct LightFigures {
    double hotShare = 0, cyanShare = 0, medianGrey = 0, brightestGrey = 0, blockSpread = 0;
};

LightFigures lightFiguresOf(const std::vector<Rgb>& p, int width, int height, int margin) {
    auto grey = [&](int x, int y) {
        const Rgb& c = p[(size_t)y * width + x];
        return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    };
    LightFigures f;
    std::vector<double> greys;
    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x) {
            const Rgb& c = p[(size_t)y * width + x];
            greys.push_back(grey(x, y));
            f.hotShare += brightest(c) >= 250;
            f.cyanShare += c.g >= 250 && c.b >= 250;
        }
    f.hotShare /= greys.size(), f.cyanShare /= greys.size();
    std::sort(greys.begin(), greys.end());
    f.medianGrey = greys[greys.size() / 2];
    f.brightestGrey = greys[greys.size() * 99 / 100];
    std::vector<double> spreads;
    for (int by = margin; by + 32 <= height - margin; by += 32)
        for (int bx = margin; bx + 32 <= width - margin; bx += 32) {
            double sum = 0, squares = 0;
            for (int y = by; y < by + 32; ++y)
                for (int x = bx; x < bx + 32; ++x) sum += grey(x, y), squares += grey(x, y) * grey(x, y);
            const double mean = sum / 1024;
            spreads.push_back(std::sqrt(std::max(squares / 1024 - mean * mean, 0.0)));
        }
    std::sort(spreads.begin(), spreads.end());
    f.blockSpread = spreads[spreads.size() / 2];
    return f;
}

// The screensaver's water under rain on a 1280 x 1024 screen: the wind's net
// and the rings focus the sun into lines whose cores reach white, while no
// large area burns out, and the light stands well above the floor.
TEST_F(WaterSceneTest, UnderWindAndRainTheLightReachesWhiteInThinLinesOnly) {
    buildOnScreen(1280, 1024, 256);
    scene.setWind(kScreensaverWind);
    rainEvery(8);
    steps(600);
    const LightFigures f = lightFiguresOf(picture(), screenWidth, screenHeight, scene.layout().coping + 2);
    EXPECT_GE(f.hotShare, 0.003);
    EXPECT_LE(f.hotShare, 0.04);
    EXPECT_LE(f.cyanShare, 0.01);
    EXPECT_GE(f.brightestGrey - f.medianGrey, 80) << "median " << f.medianGrey;
}

// The wind never lets the water go glass-flat: a minute without a drop, the
// floor still carries a net of light that moves from frame to frame, its
// blocks far more varied than under still water, which (without wind) stays
// exactly still.
TEST_F(WaterSceneTest, TheWindKeepsAMovingNetOfLightAndWithoutItStillWaterStaysStill) {
    buildOnScreen(640, 512, 64);
    const int margin = scene.layout().coping + 2;
    const std::vector<Rgb> still = picture();
    steps(5);
    EXPECT_TRUE(std::equal(still.begin(), still.end(), picture().begin(),
                           [](const Rgb& a, const Rgb& b) { return difference(a, b) == 0; }))
        << "still water moved without wind";
    scene.setWind(kScreensaverWind);
    steps(3600);
    const std::vector<Rgb> windy = picture();
    steps(10);
    const std::vector<Rgb> later = picture();
    const double stillSpread = lightFiguresOf(still, screenWidth, screenHeight, margin).blockSpread;
    EXPECT_GT(lightFiguresOf(windy, screenWidth, screenHeight, margin).blockSpread, 1.6 * stillSpread);
    int moved = 0, water = 0;
    for (int y = margin; y < screenHeight - margin; ++y)
        for (int x = margin; x < screenWidth - margin; ++x, ++water)
            moved += difference(windy[(size_t)y * screenWidth + x], later[(size_t)y * screenWidth + x]) > 10;
    EXPECT_GT(moved, water / 20) << "the net stood still over a sixth of a second";
}

// One lens per drop: the light a drop focuses lies on its own rings (the sun
// stands nearly overhead), not beside them as a second drop, and its steep
// young middle spreads the sun without leaving a dark hole.
TEST_F(WaterSceneTest, ADropsLightLiesOnItsRingsAndLeavesNoDarkHole) {
    buildOnScreen(400, 400, 128);  // cells of three pixels
    const std::vector<Rgb> still = picture();
    scene.insertDrop(device, 0.5f, 0.5f);
    steps(18);  // 0.3 s
    const std::vector<Rgb> now = picture();
    double sum[3] = {}, middle = 0, stillMiddle = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const size_t i = (size_t)y * screenWidth + x;
            const double brighter = std::max(brightest(now[i]) - brightest(still[i]), 0.0);
            sum[0] += brighter * x, sum[1] += brighter * y, sum[2] += brighter;
            if (std::hypot(x + 0.5 - 200, y + 0.5 - 200) < 6)
                middle += brightest(now[i]), stillMiddle += brightest(still[i]);
        }
    ASSERT_GT(sum[2], 0);
    EXPECT_NEAR(sum[0] / sum[2], 200, 2.0);
    EXPECT_NEAR(sum[1] / sum[2], 200, 2.0);
    EXPECT_GT(middle, 0.7 * stillMiddle);
}

// Under rain the water's edge changes from one step to the next no more
// often than its middle: the border cells are shaded like any other.
TEST_F(WaterSceneTest, UnderRainTheEdgeIsAsSteadyAsTheMiddle) {
    buildOnScreen(140, 140, 32);  // cells of 4 x 4 pixels
    rainEvery(4);
    steps(100);
    int edge = 0, edgeChanged = 0, middle = 0, middleChanged = 0;
    std::vector<Rgb> before = picture();
    for (int frame = 0; frame < 4; ++frame) {
        steps(1);
        const std::vector<Rgb> now = picture();
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                if (!onWater(x, y)) continue;
                const bool changed = difference(now[y * screenWidth + x], before[y * screenWidth + x]) > 10;
                const bool atEdge = !onWater(x, y, 8);  // the outermost two cells
                (atEdge ? edge : middle) += 1;
                (atEdge ? edgeChanged : middleChanged) += changed;
            }
        before = now;
    }
    const double edgeShare = (double)edgeChanged / edge, middleShare = (double)middleChanged / middle;
    ASSERT_GT(middleShare, 0.05);
    EXPECT_LT(edgeShare, 1.5 * middleShare) << edgeShare << " of the edge, " << middleShare
                                            << " of the middle";
}

double rms(const std::vector<float>& values) {
    double sum = 0;
    for (float v : values) sum += (double)v * v;
    return std::sqrt(sum / values.size());
}

// The share of a W x H field's energy (squared amplitudes of its discrete
// Fourier transform) at wavenumbers above `cycles` cycles per cell.
double energyShareAbove(const std::vector<float>& field, int w, int h, double cycles) {
    using Complex = std::complex<double>;
    auto transform = [](std::vector<Complex>& v, size_t offset, size_t stride, int n) {
        std::vector<Complex> out(n);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                out[k] += v[offset + j * stride] * std::polar(1.0, -2 * M_PI * k * j / n);
        for (int k = 0; k < n; ++k) v[offset + k * stride] = out[k];
    };
    std::vector<Complex> f(field.begin(), field.end());
    for (int y = 0; y < h; ++y) transform(f, (size_t)y * w, 1, w);
    for (int x = 0; x < w; ++x) transform(f, x, w, h);
    double total = 0, above = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (double)std::min(x, w - x) / w, fy = (double)std::min(y, h - y) / h;
            const double energy = std::norm(f[(size_t)y * w + x]);
            total += energy;
            if (std::hypot(fx, fy) > cycles) above += energy;
        }
    return total > 0 ? above / total : 0;
}

// At 30 steps a second: a drop's rings are still clear after 2 s and gone
// after 30 s; without damping they never calm.
TEST_F(WaterSceneTest, ADropCalmsWithinHalfAMinuteAndIsStillThereAfterTwoSeconds) {
    struct Case {
        float damping;
        bool calms;
    } cases[] = {{kDefaultDamping, true}, {0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "damping " << c.damping);
        scene.release();
        ASSERT_EQ(scene.buildSimulation(device, 128, 96, 0.3f, c.damping), S_OK);
        ASSERT_EQ(scene.buildRendering(device), S_OK);
        scene.insertDrop(device, 0.4f, 0.6f);
        steps(10);
        const double start = rms(heights());
        steps(50);
        const double atTwoSeconds = rms(heights());
        steps(840);
        const double atHalfAMinute = rms(heights());
        ASSERT_GT(start, 0.01);
        EXPECT_GT(atTwoSeconds, 0.4 * start);
        if (c.calms) {
            EXPECT_LT(atHalfAMinute, 0.05 * start);
        } else {
            EXPECT_GT(atHalfAMinute, 0.5 * start);
        }
    }
}

// Rain every 11 steps on a 128 grid: the energy levels off instead of
// growing, and little of it sits at grid scale (a ripple shorter than four
// cells), where it would show as speckle.
TEST_F(WaterSceneTest, UnderRainTheEnergyLevelsOffAndStaysInLongWaves) {
    build(128, 128);
    Rain rain;
    rain.rainEnabled = true;
    rain.rainInterval = 10;
    for (int i = 0; i < 400; ++i) EXPECT_EQ(scene.frameMove(device, FrameInput{}, rain), S_OK);
    const double early = rms(heights());
    for (int i = 400; i < 2000; ++i) EXPECT_EQ(scene.frameMove(device, FrameInput{}, rain), S_OK);
    const std::vector<float> late = heights();
    ASSERT_GT(early, 0.01);
    EXPECT_LT(rms(late), 1.25 * early) << "rms " << early << " after 400 steps";
    EXPECT_GT(rms(late), 0.75 * early) << "rms " << early << " after 400 steps";
    EXPECT_LT(energyShareAbove(late, 128, 128, 0.25), 0.15);
}

TEST_F(WaterSceneTest, WithoutDropsTheWaterStaysFlat) {
    build(32, 16);
    steps(5);
    for (float v : heights()) ASSERT_EQ(v, 0.0f);
}

TEST_F(WaterSceneTest, ARebuildMakesTheWaterFlatAndKeepsTheVelocity) {
    build(24, 16, 0.3f);
    EXPECT_EQ(scene.setVelocity(0.57f), S_OK);
    scene.insertDrop(device, 0.5f, 0.5f);
    steps(3);
    ASSERT_NE(heights(), std::vector<float>(24 * 16, 0.0f));
    scene.release();
    build(24, 16, 0.57f);
    for (clVector* level : {scene.water.previousHeights, scene.water.currentHeights,
                            scene.water.nextHeights})
        EXPECT_EQ(heightsOf(level), std::vector<float>(24 * 16, 0.0f));
    const float e = crankNicolsonCoupling(1.0f, 0.57f, 1.0f, 1.0f);
    EXPECT_EQ(scene.water.rightHandSide->preFactor, e);
    auto* matrix = static_cast<clStencilMatrix*>(scene.water.solver->matrix);
    EXPECT_EQ(matrix->velocity, 0.57f);
    EXPECT_EQ(matrix->timeStep, 1.0f);
    EXPECT_EQ(matrix->spacingX, 1.0f);
    EXPECT_EQ(matrix->spacingY, 1.0f);
}

TEST_F(WaterSceneTest, TheBenchmarkTimesBothLoopsAndTheWaterIsFlatAfterIt) {
    build(4, 4);
    scene.insertDrop(device, 0.5f, 0.5f);
    steps(1);
    const BenchmarkTimes times = timeLibraryOperations(device, scene.water);
    EXPECT_GT(times.reduceSeconds, 0.0);
    EXPECT_GT(times.addSeconds, 0.0);
    const std::string text = utf8FromWide(benchmarkText(4, 4, times));
    EXPECT_TRUE(std::regex_match(text, std::regex("vector size 4 4\na vector reduce takes [0-9.e+-]+ms\n"
                                                  "a vector-vector add takes [0-9.e+-]+ms")))
        << text;
    EXPECT_EQ(scene.flatten(), S_OK);
    for (clVector* level : {scene.water.previousHeights, scene.water.currentHeights,
                            scene.water.nextHeights})
        EXPECT_EQ(heightsOf(level), std::vector<float>(16, 0.0f));
}

// The shading's images are bounded by the screen: the surface image holds a
// texel a block of the water's pixels whatever the grid, and the per-cell
// image a texel a cell, but never more than the surface image, so a grid
// finer than the screen shades no more texels than the water has pixels.
TEST(ShadingImagesTest, NeverMoreTexelsThanTheWaterHasPixels) {
    struct Case {
        int screenWidth, screenHeight, grid;
    };
    const Case cases[] = {{1280, 1024, 64}, {1280, 1024, 256}, {1280, 1024, 512}, {1280, 1024, 1024},
                          {1920, 1080, 2048}, {800, 600, 1024}, {64, 48, 512}, {7, 7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " in " << c.screenWidth << " x " << c.screenHeight);
        const PoolLayout l = poolLayoutFor(c.screenWidth, c.screenHeight);
        int gridWidth = 0, gridHeight = 0;
        gridForWater(l, c.grid, &gridWidth, &gridHeight);
        const ShadingImages images = shadingImagesFor(l, gridWidth, gridHeight);
        const double waterPixels = (double)l.waterWidth() * l.waterHeight();
        EXPECT_LE((double)images.surfaceWidth * images.surfaceHeight,
                  waterPixels / (kSurfacePixels * kSurfacePixels) + l.waterWidth() + l.waterHeight());
        EXPECT_LE(images.cellWidth, images.surfaceWidth);
        EXPECT_LE(images.cellHeight, images.surfaceHeight);
        EXPECT_EQ(images.cellWidth, std::min(gridWidth, images.surfaceWidth));
        EXPECT_EQ(images.cellHeight, std::min(gridHeight, images.surfaceHeight));
    }
}

// The images the scene makes are those sizes: a grid of 1024 in a small
// window shades the window's share, not the grid's.
TEST_F(WaterSceneTest, AFineGridIsShadedAtTheScreensShare) {
    buildOnScreen(200, 150, 1024);
    const PoolLayout& l = scene.layout();
    D3DSURFACE_DESC cells, surface;
    scene.slopesImage.surface->GetDesc(&cells);
    scene.surfaceImage.surface->GetDesc(&surface);
    EXPECT_EQ(scene.width(), 1024);
    EXPECT_LE(cells.Width * cells.Height, l.waterWidth() * l.waterHeight() / 4);
    EXPECT_EQ(cells.Width, surface.Width);
    EXPECT_EQ(cells.Height, surface.Height);
    // And the picture is the pool's: a drop shows where it fell.
    const std::vector<Rgb> still = picture();
    scene.insertDrop(device, 0.5f, 0.5f);
    steps(30);
    const std::vector<Rgb> now = picture();
    const Spread s = spreadAround(screenWidth, screenHeight, 100, 75, 6.0, [&](int x, int y) {
        return difference(now[y * screenWidth + x], still[y * screenWidth + x]);
    });
    EXPECT_GT(s.count, 100);
    EXPECT_NEAR((s.left + s.right) / 2.0, 100, 3);
    EXPECT_NEAR((s.top + s.bottom) / 2.0, 75, 3);
}

// The coping is copied from an image drawn once, in strips around the
// water: every pixel of the screen is still drawn every frame, on any
// screen's shape, those off the water as the image holds them.
TEST_F(WaterSceneTest, EveryPixelIsDrawnEachFrameAndTheCopingComesFromItsImage) {
    const struct {
        int width, height;
    } screens[] = {{96, 64}, {50, 90}, {17, 13}};
    const D3DCOLOR marker = D3DCOLOR_ARGB(255, 255, 0, 255);
    for (const auto& s : screens) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        scene.release();
        buildOnScreen(s.width, s.height, 32);
        const UINT w = (UINT)s.width, h = (UINT)s.height;
        Target screen = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT);
        IDirect3DSurface9* backBuffer = nullptr;
        device->GetRenderTarget(0, &backBuffer);
        EXPECT_EQ(scene.renderSurface(device), S_OK);
        device->SetRenderTarget(0, screen.surface);
        device->BeginScene();
        for (int frame = 0; frame < 2; ++frame) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, marker, 1.0f, 0);
            EXPECT_EQ(scene.drawPool(device, false), S_OK);
        }
        device->EndScene();
        device->SetRenderTarget(0, backBuffer);
        backBuffer->Release();
        const std::vector<BYTE> drawn = readBackBytes(device, screen.surface, w, h, D3DFMT_X8R8G8B8);
        const std::vector<BYTE> coping =
            readBackBytes(device, scene.copingImage.surface, w, h, D3DFMT_A8R8G8B8);
        screen.release();
        int markers = 0, notCoping = 0;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                const BYTE* p = &drawn[4 * (y * w + x)];
                markers += p[0] == 255 && p[1] == 0 && p[2] == 255;
                if (!onWater((int)x, (int)y))
                    notCoping += std::memcmp(p, &coping[4 * (y * w + x)], 3) != 0;
            }
        EXPECT_EQ(markers, 0);
        EXPECT_EQ(notCoping, 0);
    }
}

TEST_F(WaterSceneTest, AFrameCreatesNothingAndReadsNothingBack) {
    build(32, 32);
    Rain rain;
    rain.rainEnabled = true;
    rain.rainInterval = 1;
    FrameInput mouse;
    mouse.mouseDrop = true;
    mouse.mouseX = mouse.mouseY = 0.4f;
    // The first frame may settle the pool's entries.
    EXPECT_EQ(scene.frameMove(device, mouse, rain), S_OK);
    scene.renderSurface(device);
    const D3DDeviceCounters before = device->counters();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scene.frameMove(device, mouse, rain), S_OK);
        scene.renderSurface(device);
        device->BeginScene();
        scene.drawPool(device, i % 2 == 1);
        device->EndScene();
    }
    const D3DDeviceCounters after = device->counters();
    EXPECT_GT(after.draws, before.draws);
    EXPECT_EQ(after.textureCreations, before.textureCreations);
    EXPECT_EQ(after.readBacks, before.readBacks);
    EXPECT_EQ(after.uploads, before.uploads);
}

}  // namespace
