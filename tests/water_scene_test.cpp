// The water scene on the headless device: where drops land, when rain falls,
// what the shaded surface shows, the timing benchmark and a rebuild.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <complex>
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

// "textures/pool.png" as the cube map's faces hold it (512 x 512), as a
// width x height picture of still water shows it: the mean of four bilinear
// samples a quarter pixel diagonally from each pixel's centre.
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
    auto bilinear = [&](double u, double v, int k) {
        const double sx = u * side - 0.5, sy = v * side - 0.5;
        const int x0 = (int)std::floor(sx), y0 = (int)std::floor(sy);
        const double fx = sx - x0, fy = sy - y0;
        return (1 - fy) * ((1 - fx) * texel(x0, y0, k) + fx * texel(x0 + 1, y0, k)) +
               fy * ((1 - fx) * texel(x0, y0 + 1, k) + fx * texel(x0 + 1, y0 + 1, k));
    };
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            double c[3] = {};
            for (double du : {-0.25, 0.25})
                for (double dv : {-0.25, 0.25})
                    for (int k = 0; k < 3; ++k)
                        c[k] += 0.25 * bilinear((i + 0.5 + du) / width, (j + 0.5 + dv) / height, k);
            out[(size_t)j * width + i] = {c[0], c[1], c[2]};
        }
    return out;
}

class WaterSceneTest : public SceneTest {
protected:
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
    // On a 64 grid a drop is 2.5 cells wide and reaches 4.5 widths.
    const double reach = 4.5 * 2.5;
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
        EXPECT_LE(s.farthest, reach);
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
        // Waves travel 0.3 cells a step from the drop's reach (4.5 widths of
        // 2.5 cells); the shading reads one neighbour further. Allow 3 cells
        // for the solver's small precursors.
        EXPECT_GT(s.count, 10) << "after " << done << " steps";
        EXPECT_LE(s.farthest, 11.25 + 0.3 * done + 1 + 3) << "after " << done << " steps";
        radius[i] = s.farthest;
    }
    EXPECT_GT(radius[1], radius[0] + 4);
}

TEST_F(WaterSceneTest, ADropsRingsShowInsideTheTilesNotOnlyOnTheGrout) {
    build(128, 128);
    const std::vector<Rgb> flat = picture();
    auto difference = [](const Rgb& a, const Rgb& b) {
        return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
    };
    // Inside a tile: "pool.png" has tiles of 32 texels with 2 texels of grout
    // along their top and left edges; a pixel of the 128 picture covers 4
    // texels. Inside means 6 texels or more from any grout.
    std::vector<bool> insideTile(128 * 128, false);
    int insideCount = 0;
    auto awayFromGrout = [](int pixel) {
        const int texel = pixel * 4 + 2, inTile = texel % 32;
        return inTile >= 2 + 6 && inTile <= 32 - 6;
    };
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (awayFromGrout(x) && awayFromGrout(y)) insideTile[y * 128 + x] = true, ++insideCount;
    ASSERT_GT(insideCount, 128 * 128 / 4);
    scene.insertDrop(device, 0.5f, 0.5f);
    steps(40);
    const std::vector<Rgb> now = picture();
    int changed = 0, changedInside = 0;
    for (int i = 0; i < 128 * 128; ++i) {
        if (difference(now[i], flat[i]) <= 12) continue;
        ++changed;
        if (insideTile[i]) ++changedInside;
    }
    // The rings light and darken the floor (caustics and the slope's
    // shading), so most of what changes lies on plain tile.
    EXPECT_GT(changedInside, 150) << changed << " pixels changed";
    EXPECT_GT(changedInside, changed / 3) << changed << " pixels changed";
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
    for (int i = 0; i < 400; ++i) scene.frameMove(device, FrameInput{}, rain);
    const double early = rms(heights());
    for (int i = 400; i < 2000; ++i) scene.frameMove(device, FrameInput{}, rain);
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
    scene.setVelocity(0.57f);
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
    scene.flatten();
    for (clVector* level : {scene.water.previousHeights, scene.water.currentHeights,
                            scene.water.nextHeights})
        EXPECT_EQ(heightsOf(level), std::vector<float>(16, 0.0f));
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
