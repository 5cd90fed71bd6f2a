// The water scene on the headless device: where drops land, when rain falls,
// what the shaded surface shows, the timing benchmark and a rebuild.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "device_textures.h"
#include "headless_fixture.h"
#include "library_fixture.h"
#include "platform/win32/text_encoding.h"
#include "scene/timing_benchmark.h"
#include "scene/water_scene.h"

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

// "textures/pool.png" as the cube map's faces hold it (512 x 512), sampled
// bilinearly at the centres of a width x height picture's pixels.
std::vector<Rgb> poolFloorAt(int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgba;
    if (png_image_begin_read_from_file(&image, "textures/pool.png")) {
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
    }
    const int side = (int)image.width;
    EXPECT_EQ(side, 512);
    EXPECT_EQ((int)image.height, 512);
    std::vector<Rgb> out((size_t)width * height);
    if (rgba.empty() || side != 512) return out;
    auto texel = [&](int x, int y, int c) {
        x = std::min(std::max(x, 0), side - 1), y = std::min(std::max(y, 0), side - 1);
        return (double)rgba[((size_t)y * side + x) * 4 + c];
    };
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const double sx = (i + 0.5) / width * side - 0.5, sy = (j + 0.5) / height * side - 0.5;
            const int x0 = (int)std::floor(sx), y0 = (int)std::floor(sy);
            const double fx = sx - x0, fy = sy - y0;
            double c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = (1 - fy) * ((1 - fx) * texel(x0, y0, k) + fx * texel(x0 + 1, y0, k)) +
                       fy * ((1 - fx) * texel(x0, y0 + 1, k) + fx * texel(x0 + 1, y0 + 1, k));
            out[(size_t)j * width + i] = {c[0], c[1], c[2]};
        }
    return out;
}

class WaterSceneTest : public HeadlessDeviceTest {
protected:
    void TearDown() override {
        scene.release();
        HeadlessDeviceTest::TearDown();
    }

    // The whole scene, as a device reset builds it.
    void build(int width, int height, float velocity = 0.3f) {
        ASSERT_EQ(scene.buildSimulation(device, width, height, velocity), S_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), S_OK);
        D3DSURFACE_DESC desc;
        backBuffer->GetDesc(&desc);
        backBuffer->Release();
        ASSERT_EQ(scene.loadPoolCubeMap(device, &desc), S_OK);
        ASSERT_EQ(scene.buildRendering(device), S_OK);
        ASSERT_TRUE(scene.ready());
    }

    std::vector<float> heights() { return dataOf(*scene.water.currentHeights); }

    // The shaded surface, one pixel per cell, as red, green, blue values.
    std::vector<Rgb> picture() {
        scene.renderSurface(device);
        const std::vector<BYTE> bgra = readBackBytes(device, scene.surfaceTarget, scene.width(),
                                                     scene.height(), D3DFMT_A8R8G8B8);
        std::vector<Rgb> out(bgra.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = {(double)bgra[4 * i + 2], (double)bgra[4 * i + 1], (double)bgra[4 * i]};
        return out;
    }

    void steps(int n) {
        Rain noRain;
        for (int i = 0; i < n; ++i) scene.frameMove(device, FrameInput{}, noRain);
    }

    WaterScene scene;
};

// Where a grid's values differ from zero (or from another picture) by more
// than a threshold: how many, and how far the farthest lies from a point.
struct Spread {
    int count = 0;
    double farthest = 0;
    int strongestX = -1, strongestY = -1;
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
            if (d > strongest) strongest = d, s.strongestX = x, s.strongestY = y;
        }
    return s;
}

TEST_F(WaterSceneTest, ADropChangesTheHeightsOnlyAroundItsPosition) {
    build(64, 64);
    // On a 64 grid a drop's radius is 3 cells.
    struct Case {
        float x, y;             // fractions of the picture from its top-left corner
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
        scene.flatten();
        scene.insertDrop(device, c.x, c.y);
        const std::vector<float> h = heights();
        const Spread s = spreadAround(64, 64, c.cellX, c.cellY, 0.0,
                                      [&](int x, int y) { return std::fabs(h[y * 64 + x]); });
        EXPECT_LE(s.farthest, 3.0);
        if (c.x > 1) {
            EXPECT_EQ(s.count, 0);
            continue;
        }
        EXPECT_GT(s.count, 8);
        // The deepest point is the texel nearest the centre.
        EXPECT_LE(std::hypot(s.strongestX + 0.5 - c.cellX, s.strongestY + 0.5 - c.cellY), 1.0);
    }
}

TEST_F(WaterSceneTest, FlatWaterShowsThePoolFloorUndistorted) {
    build(128, 96);
    const std::vector<Rgb> shown = picture();
    const std::vector<Rgb> floor = poolFloorAt(128, 96);
    // Per channel, shown = a * floor + b (the water's tint and the little sky
    // it reflects) to within the 8-bit rounding of both pictures.
    for (int c = 0; c < 3; ++c) {
        auto channel = [c](const Rgb& p) { return c == 0 ? p.r : c == 1 ? p.g : p.b; };
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            const double x = channel(floor[i]), y = channel(shown[i]);
            n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double a = (n * sxy - sx * sy) / (n * sxx - sx * sx), b = (sy - a * sx) / n;
        double worst = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            worst = std::max(worst, std::fabs(channel(shown[i]) - (a * channel(floor[i]) + b)));
        EXPECT_GT(a, 0.8) << "channel " << c;
        EXPECT_LT(a, 1.1) << "channel " << c;
        EXPECT_LE(worst, 2.5) << "channel " << c << ": a " << a << ", b " << b;
    }
}

TEST_F(WaterSceneTest, AfterADropThePictureChangesInADiscThatGrows) {
    build(128, 128);
    const std::vector<Rgb> flat = picture();
    scene.insertDrop(device, 0.5f, 0.25f);  // cell (64, 32)
    double radius[2] = {};
    const int stepCounts[2] = {2, 30};
    int done = 0;
    for (int i = 0; i < 2; ++i) {
        steps(stepCounts[i] - done);
        done = stepCounts[i];
        const std::vector<Rgb> now = picture();
        const Spread s = spreadAround(128, 128, 64, 32, 3.0, [&](int x, int y) {
            const Rgb &a = now[y * 128 + x], &b = flat[y * 128 + x];
            return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
        });
        // Waves travel 0.3 cells a step from the drop's rim (3 cells); the
        // shading reads one neighbour further. Allow 3 cells for the
        // solver's small precursors.
        EXPECT_GT(s.count, 10) << "after " << done << " steps";
        EXPECT_LE(s.farthest, 3 + 0.3 * done + 1 + 3) << "after " << done << " steps";
        radius[i] = s.farthest;
    }
    EXPECT_GT(radius[1], radius[0] + 4);
}

TEST_F(WaterSceneTest, WithoutDropsTheWaterStaysFlat) {
    build(32, 16);
    steps(5);
    for (float v : heights()) ASSERT_EQ(v, 0.0f);
}

TEST_F(WaterSceneTest, ARebuildMakesTheWaterFlatAndKeepsTheVelocity) {
    build(24, 16, 0.3f);
    scene.setVelocity(0.57f);
    scene.insertDrop(device, 0.5f, 0.5f);
    steps(3);
    ASSERT_NE(heights(), std::vector<float>(24 * 16, 0.0f));
    scene.release();
    build(24, 16, 0.57f);
    for (clVector1* level : {scene.water.previousHeights, scene.water.currentHeights,
                             scene.water.nextHeights})
        EXPECT_EQ(dataOf(*level), std::vector<float>(24 * 16, 0.0f));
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
    scene.flatten();
    for (clVector1* level : {scene.water.previousHeights, scene.water.currentHeights,
                             scene.water.nextHeights})
        EXPECT_EQ(dataOf(*level), std::vector<float>(16, 0.0f));
}

TEST_F(WaterSceneTest, AFrameCreatesNothingAndReadsNothingBack) {
    build(32, 32);
    Rain rain;
    rain.rainEnabled = true;
    rain.rainInterval = 1;
    FrameInput mouse;
    mouse.mouseDrop = true;
    mouse.mouseX = mouse.mouseY = 0.4f;
    scene.frameMove(device, mouse, rain);  // the first frame may settle the pool's entries
    scene.renderSurface(device);
    const D3DDeviceCounters before = device->counters();
    for (int i = 0; i < 4; ++i) {
        scene.frameMove(device, mouse, rain);
        scene.renderSurface(device);
        device->BeginScene();
        scene.drawStretched(device, i % 2 == 1);
        device->EndScene();
    }
    const D3DDeviceCounters after = device->counters();
    EXPECT_GT(after.draws, before.draws);
    EXPECT_EQ(after.textureCreations, before.textureCreations);
    EXPECT_EQ(after.readBacks, before.readBacks);
    EXPECT_EQ(after.uploads, before.uploads);
}

}  // namespace
