// Reductions: exact sums and dot products for every size, the pass sequence
// for one, two and three halvings a pass with the same bits from each, and no
// creation or read-back on the device side.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gpu_core/cl_float.h"
#include "gpu_core/cl_vector.h"
#include "library_fixture.h"

namespace {

// Small integers 1..7 in a pattern without period along rows or columns, so a
// texel that is missed or counted twice changes the result. All partial sums
// stay below 2^24, so float arithmetic is exact in any order: tolerance 0.
std::vector<float> pattern(size_t n, unsigned salt) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = (float)(((i + salt) * 2654435761u >> 7) % 7 + 1);
    return out;
}

uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

double cpuDot(const std::vector<float>& a, const std::vector<float>& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += (double)a[i] * b[i];
    return s;
}

}  // namespace

using ReductionTest = LibraryTest;

TEST_F(ReductionTest, SumAndDotAreExactForEverySize) {
    struct Size {
        int w, h;
    } sizes[] = {{1, 1},   {2, 2},   {8, 2},     {2, 8},   {3, 1},   {37, 23},
                 {4, 4},   {5, 5},   {1, 1000},  {1000, 1}, {512, 128}, {512, 512}};
    clFloat result(device);
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        clVector1 a(device, s.w, s.h, false), b(device, s.w, s.h, false);
        std::vector<float> x = pattern((size_t)s.w * s.h, 1), y = pattern((size_t)s.w * s.h, 5);
        a.setData(x.data());
        b.setData(y.data());
        std::vector<float> ones(x.size(), 1.0f);
        EXPECT_EQ(a.sumValue(), cpuDot(x, ones));
        EXPECT_EQ(a.dotValue(&b), cpuDot(x, y));
        ASSERT_EQ(a.sum(&result), S_OK);
        EXPECT_EQ(result.getValue(), cpuDot(x, ones));
        ASSERT_EQ(a.dot(&b, &result), S_OK);
        EXPECT_EQ(result.getValue(), cpuDot(x, y));
        ASSERT_EQ(a.dot(&a, &result), S_OK);
        EXPECT_EQ(result.getValue(), cpuDot(x, x));
    }
}

TEST_F(ReductionTest, FourComponentVectorsAddTheirChannels) {
    clVector4 v(device, 4, 4, false);  // 2 x 2 texels
    std::vector<float> values(16, 0.0f);
    values[0] = 1, values[1] = 2, values[2] = 3, values[3] = 4;
    v.setData(values.data());
    EXPECT_EQ(v.sumValue(), 10.0f);
    clFloat result(device);
    for (const auto& size : {std::pair<int, int>{6, 10}, {64, 16}, {2, 2}}) {
        clVector4 a(device, size.first, size.second, false), b(device, size.first, size.second, false);
        std::vector<float> x = pattern((size_t)a.getSize(), 2), y = pattern((size_t)a.getSize(), 3);
        a.setData(x.data());
        b.setData(y.data());
        a.dot(&b, &result);
        EXPECT_EQ(result.getValue(), cpuDot(x, y)) << size.first << " x " << size.second;
        EXPECT_EQ(a.dotValue(&b), cpuDot(x, y));
    }
}

// The same cells in both layouts give the same bits, on the device and read
// back: the four-component read-back adds its channels in the order the
// device's final pass does. Random values, whose sums round.
TEST_F(ReductionTest, BothLayoutsOfTheSameCellsGiveTheSameBits) {
    struct Size {
        int w, h;
    } sizes[] = {{2, 2}, {4, 4}, {8, 2}, {6, 10}, {64, 16}, {96, 64}, {256, 128}, {37, 23}, {1, 40}};
    clFloat result(device);
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const size_t n = (size_t)s.w * s.h;
        clVector1 a(device, s.w, s.h, false), b(device, s.w, s.h, false);
        std::vector<float> x = randomValues(n, 21), y = randomValues(n, 22);
        a.setData(x.data());
        b.setData(y.data());
        clVector4 a4(device, s.w + s.w % 2, s.h + s.h % 2, false), b4(device, s.w + s.w % 2, s.h + s.h % 2, false);
        ASSERT_EQ(a4.packFrom(&a), S_OK);
        ASSERT_EQ(b4.packFrom(&b), S_OK);
        ASSERT_EQ(a.sum(&result), S_OK);
        const float sum = result.getValue();
        ASSERT_EQ(a.dot(&b, &result), S_OK);
        const float dot = result.getValue();
        EXPECT_NEAR(dot, cpuDot(x, y), 1e-4 * (std::abs(cpuDot(x, y)) + n)) << "the dot product itself";
        ASSERT_EQ(a4.sum(&result), S_OK);
        EXPECT_EQ(floatBits(result.getValue()), floatBits(sum)) << "sum on the device";
        ASSERT_EQ(a4.dot(&b4, &result), S_OK);
        EXPECT_EQ(floatBits(result.getValue()), floatBits(dot)) << "dot on the device";
        EXPECT_EQ(floatBits(a.sumValue()), floatBits(sum)) << "sumValue, one component";
        EXPECT_EQ(floatBits(a.dotValue(&b)), floatBits(dot)) << "dotValue, one component";
        EXPECT_EQ(floatBits(a4.sumValue()), floatBits(sum)) << "sumValue, four components";
        EXPECT_EQ(floatBits(a4.dotValue(&b4)), floatBits(dot)) << "dotValue, four components";
    }
}

// Halvings per pass, and those of the first pass (by default as many), for
// the length of a test.
class FoldLevels {
public:
    explicit FoldLevels(int levels, int firstLevels = clVector::kMaxFoldLevels)
        : savedLevels_(clVector::foldLevelsPerPass), savedFirst_(clVector::firstPassFoldLevels) {
        clVector::foldLevelsPerPass = levels;
        clVector::firstPassFoldLevels = firstLevels;
    }
    ~FoldLevels() {
        clVector::foldLevelsPerPass = savedLevels_;
        clVector::firstPassFoldLevels = savedFirst_;
    }

private:
    int savedLevels_, savedFirst_;
};

TEST_F(ReductionTest, PassCountsForEachNumberOfHalvingsPerPass) {
    struct Case {
        int w, h, levels, firstLevels, halvingPasses;
    } cases[] = {
        // one halving a pass: log2 min - 1 square passes and log2 (max / min)
        // one-way ones
        {512, 512, 1, 3, 8}, {512, 128, 1, 3, 8}, {8, 2, 1, 3, 2}, {2, 8, 1, 3, 2}, {2, 2, 1, 3, 0},
        {4, 4, 1, 3, 1},     {16, 4, 1, 3, 3},    {37, 23, 1, 3, 5},
        // several: the same halvings grouped, square ones apart from one-way
        // ones; 512 x 128 folds its 16 x 4 cells to 4 x 4 in x between its
        // square folds, as the four-component vector of its cells does
        {512, 512, 2, 3, 4}, {512, 512, 3, 3, 3}, {256, 256, 3, 3, 3}, {512, 128, 2, 3, 5},
        {512, 128, 3, 3, 4}, {8, 2, 3, 3, 1},     {2, 8, 2, 3, 1},     {2, 2, 3, 3, 0},
        {4, 4, 3, 3, 1},     {16, 4, 3, 3, 2},    {37, 23, 3, 3, 3},   {1000, 1, 3, 3, 3},
        // a first pass of two: 512 -> 128 -> 16 -> 2, 256 -> 64 -> 8 -> 2,
        // 200 -> 50 -> 7 -> 2; 512 x 128 -> 128 x 32 -> 16 x 4 -> 8 x 2, then
        // 8 -> 2 in x; 1000 -> 250 -> 32 -> 4 -> 2 in x
        {512, 512, 3, 2, 3}, {256, 256, 3, 2, 3}, {200, 200, 3, 2, 3}, {512, 128, 3, 2, 4},
        {1000, 1, 3, 2, 4},
    };
    clFloat result(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", " +
                     std::to_string(c.levels) + " levels a pass, " +
                     std::to_string(c.firstLevels) + " in the first");
        FoldLevels levels(c.levels, c.firstLevels);
        clVector1 a(device, c.w, c.h, false);
        std::vector<float> x = pattern((size_t)c.w * c.h, 0);
        a.setData(x.data());
        for (bool dot : {false, true}) {
            uint64_t draws = device->counters().draws;
            dot ? a.dot(&a, &result) : a.sum(&result);
            EXPECT_EQ(device->counters().draws - draws, (uint64_t)c.halvingPasses + 1);
            EXPECT_EQ(result.getValue(), dot ? cpuDot(x, x) : cpuDot(x, std::vector<float>(x.size(), 1.0f)));
        }
    }
}

// Values whose sums round: a fold that added in another order, or counted a
// texel twice or not at all, would change the bits of the result.
TEST_F(ReductionTest, SeveralHalvingsPerPassGiveTheBitsOfSingleHalvings) {
    struct Size {
        int w, h;
    } sizes[] = {{512, 512}, {512, 128}, {64, 256}, {37, 23}, {5, 5},  {7, 3},
                 {33, 65},   {1000, 1}, {1, 1000}, {16, 4},  {6, 10}, {2, 2}};
    clFloat result(device);
    for (bool fourComponents : {false, true}) {
        for (const Size& s : sizes) {
            // A four-component vector has half the logical width and height
            // in texels; keep its texture the size of the row.
            const int w = fourComponents ? 2 * s.w : s.w, h = fourComponents ? 2 * s.h : s.h;
            SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " texels, " +
                         (fourComponents ? "four" : "one") + " component(s)");
            std::unique_ptr<clVector> a, b;
            if (fourComponents) a.reset(new clVector4(device, w, h, false)), b.reset(new clVector4(device, w, h, false));
            else a.reset(new clVector1(device, w, h, false)), b.reset(new clVector1(device, w, h, false));
            std::vector<float> x = randomValues((size_t)a->getSize(), 11), y = randomValues((size_t)a->getSize(), 12);
            a->setData(x.data());
            b->setData(y.data());
            // Entry 4: the default, three levels a pass after a first of two.
            float sums[5], dots[5], dotValues[5];
            for (int levels = 1; levels <= 4; ++levels) {
                FoldLevels use(std::min(levels, 3), levels == 4 ? 2 : levels);
                ASSERT_EQ(a->sum(&result), S_OK);
                sums[levels] = result.getValue();
                ASSERT_EQ(a->dot(b.get(), &result), S_OK);
                dots[levels] = result.getValue();
                dotValues[levels] = a->dotValue(b.get());
            }
            // The results are sums of thousands of rounded terms: near the
            // double-precision value, and equal to the bit across levels.
            const double dot = cpuDot(x, y);
            EXPECT_NEAR(dots[1], dot, 1e-4 * (std::abs(dot) + x.size()));
            for (int levels = 2; levels <= 4; ++levels) {
                EXPECT_EQ(floatBits(sums[levels]), floatBits(sums[1])) << levels << " levels: sum";
                EXPECT_EQ(floatBits(dots[levels]), floatBits(dots[1])) << levels << " levels: dot";
                EXPECT_EQ(floatBits(dotValues[levels]), floatBits(dotValues[1])) << levels << " levels: dotValue";
            }
        }
    }
}

TEST_F(ReductionTest, PingPongCarriesFromOneReductionToTheNext) {
    FoldLevels single(1);
    clFloat result(device);
    clVector1 odd(device, 16, 16, false);  // three halving passes
    std::vector<float> x = pattern(256, 4);
    odd.setData(x.data());
    EXPECT_EQ(odd.pingPong, 0);
    odd.sum(&result);
    EXPECT_EQ(odd.pingPong, 1);
    odd.sum(&result);
    EXPECT_EQ(odd.pingPong, 0);
    EXPECT_EQ(result.getValue(), cpuDot(x, std::vector<float>(256, 1.0f)));
}

TEST_F(ReductionTest, DeviceSideWorkCreatesNothingReadsNothingBackAndComputesTheRightValues) {
    const int w = 64, h = 32;
    clVector1 a(device, w, h, false), b(device, w, h, false), c(device, w, h, false);
    clFloat dotResult(device), sumResult(device), factor(device);
    std::vector<float> x = pattern(w * h, 1);
    a.setData(x.data());
    b.setData(x.data());
    factor.setValue(0.5f);
    // With b = k·x on entry (a = x throughout), one round leaves dot = k·x·x,
    // sum = Σx and b = 3·(x + k/2·x − x/2) = (1.5 + 1.5·k)·x.
    double k = 1, kAtDot = 0;
    auto work = [&] {
        a.dot(&b, &dotResult);
        a.sum(&sumResult);
        a.addScaled(&b, &c, 1, 2);
        a.addMultiplied(&b, &c, 1, &factor);
        c.subtractMultiplied(&a, &c, 1, &factor);
        c.multiplyScalar(3);
        b.assign(&c);
        kAtDot = k;
        k = 1.5 + 1.5 * k;
    };
    work();  // the pool now holds every entry the work takes
    D3DDeviceCounters before = device->counters();
    work();
    work();
    const D3DDeviceCounters after = device->counters();
    EXPECT_EQ(after.textureCreations, before.textureCreations);
    EXPECT_EQ(after.readBacks, before.readBacks);
    EXPECT_EQ(after.uploads, before.uploads);

    // Small integers times halves and threes: every value and partial sum is
    // exact in float, so the results must be equal.
    const std::vector<float> ones(x.size(), 1.0f);
    EXPECT_EQ(dotResult.getValue(), kAtDot * cpuDot(x, x));
    EXPECT_EQ(sumResult.getValue(), cpuDot(x, ones));
    std::vector<float> got = dataOf(b);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(got[i], k * x[i]) << "element " << i;
}
