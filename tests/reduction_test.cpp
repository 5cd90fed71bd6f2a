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

#include "framework/library_names.h"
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

// A vector of w x h elements in either layout, holding random values.
std::unique_ptr<clVector> randomVector(IDirect3DDevice9* device, bool fourComponents, int w, int h,
                                       unsigned seed, std::vector<float>* values) {
    std::unique_ptr<clVector> v;
    if (fourComponents) v.reset(new clVector4(device, w, h, false));
    else v.reset(new clVector1(device, w, h, false));
    *values = randomValues((size_t)v->getSize(), seed);
    EXPECT_EQ(v->setData(values->data()), S_OK);
    return v;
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
        EXPECT_EQ(a.setData(x.data()), S_OK);
        EXPECT_EQ(b.setData(y.data()), S_OK);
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
    EXPECT_EQ(v.setData(values.data()), S_OK);
    EXPECT_EQ(v.sumValue(), 10.0f);
    clFloat result(device);
    for (const auto& size : {std::pair<int, int>{6, 10}, {64, 16}, {2, 2}}) {
        clVector4 a(device, size.first, size.second, false), b(device, size.first, size.second, false);
        std::vector<float> x = pattern((size_t)a.getSize(), 2), y = pattern((size_t)a.getSize(), 3);
        EXPECT_EQ(a.setData(x.data()), S_OK);
        EXPECT_EQ(b.setData(y.data()), S_OK);
        EXPECT_EQ(a.dot(&b, &result), S_OK);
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
        ASSERT_EQ(a.setData(x.data()), S_OK);
        ASSERT_EQ(b.setData(y.data()), S_OK);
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

// Halvings per pass, those of the first pass (by default as many) and those
// the final pass carries (by default none: a final pass of its own), for the
// length of a test.
class FoldLevels {
public:
    explicit FoldLevels(int levels, int firstLevels = clVector::kMaxFoldLevels, int finalLevels = 0)
        : savedLevels_(clDefaultContext()->foldLevelsPerPass()),
          savedFirst_(clDefaultContext()->firstPassFoldLevels()),
          savedFinal_(clDefaultContext()->finalPassFoldLevels()) {
        clDefaultContext()->setFoldLevels(levels, firstLevels);
        clDefaultContext()->setFinalPassFoldLevels(finalLevels);
    }
    ~FoldLevels() {
        clDefaultContext()->setFoldLevels(savedLevels_, savedFirst_);
        clDefaultContext()->setFinalPassFoldLevels(savedFinal_);
    }

private:
    int savedLevels_, savedFirst_, savedFinal_;
};

TEST_F(ReductionTest, PassCountsForEachNumberOfHalvingsPerPass) {
    struct Case {
        int w, h, levels, firstLevels, finalLevels, passes;
    } cases[] = {
        // a final pass of its own after the halving passes; one halving a
        // pass: log2 min - 1 square passes and log2 (max / min) one-way ones
        {512, 512, 1, 3, 0, 9}, {512, 128, 1, 3, 0, 9}, {8, 2, 1, 3, 0, 3}, {2, 8, 1, 3, 0, 3},
        {2, 2, 1, 3, 0, 1},     {4, 4, 1, 3, 0, 2},     {16, 4, 1, 3, 0, 4}, {37, 23, 1, 3, 0, 6},
        // several: the same halvings grouped, square ones apart from one-way
        // ones; 512 x 128 folds its 16 x 4 cells to 4 x 4 in x between its
        // square folds, as the four-component vector of its cells does
        {512, 512, 2, 3, 0, 5}, {512, 512, 3, 3, 0, 4}, {256, 256, 3, 3, 0, 4}, {512, 128, 2, 3, 0, 6},
        {512, 128, 3, 3, 0, 5}, {8, 2, 3, 3, 0, 2},     {2, 8, 2, 3, 0, 2},     {2, 2, 3, 3, 0, 1},
        {4, 4, 3, 3, 0, 2},     {16, 4, 3, 3, 0, 3},    {37, 23, 3, 3, 0, 4},   {1000, 1, 3, 3, 0, 4},
        // a first pass of two: 512 -> 128 -> 16 -> 2, 256 -> 64 -> 8 -> 2,
        // 200 -> 50 -> 7 -> 2; 512 x 128 -> 128 x 32 -> 16 x 4 -> 8 x 2, then
        // 8 -> 2 in x; 1000 -> 250 -> 32 -> 4 -> 2 in x
        {512, 512, 3, 2, 0, 4}, {256, 256, 3, 2, 0, 4}, {200, 200, 3, 2, 0, 4}, {512, 128, 3, 2, 0, 5},
        {1000, 1, 3, 2, 0, 5},
        // the final pass carrying the last halving pass's levels: one pass
        // less wherever that pass has no more levels than the final may
        // carry; 2 x 2 has no halving pass to carry
        {512, 512, 3, 2, 3, 3}, {256, 256, 3, 2, 3, 3}, {200, 200, 3, 2, 3, 3}, {1000, 1, 3, 2, 3, 4},
        {512, 512, 1, 3, 1, 8}, {512, 512, 3, 2, 2, 4}, {8, 2, 3, 3, 3, 1},     {2, 2, 3, 3, 3, 1},
    };
    clFloat result(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", " +
                     std::to_string(c.levels) + " levels a pass, " +
                     std::to_string(c.firstLevels) + " in the first, " +
                     std::to_string(c.finalLevels) + " in the final");
        FoldLevels levels(c.levels, c.firstLevels, c.finalLevels);
        clVector1 a(device, c.w, c.h, false);
        std::vector<float> x = pattern((size_t)c.w * c.h, 0);
        EXPECT_EQ(a.setData(x.data()), S_OK);
        for (bool dot : {false, true}) {
            uint64_t draws = device->counters().draws;
            EXPECT_EQ(dot ? a.dot(&a, &result) : a.sum(&result), S_OK);
            EXPECT_EQ(device->counters().draws - draws, (uint64_t)c.passes);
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
            std::vector<float> x, y;
            std::unique_ptr<clVector> a = randomVector(device, fourComponents, w, h, 11, &x),
                                      b = randomVector(device, fourComponents, w, h, 12, &y);
            // Entry 1: single halvings and a final pass of its own; entry 4
            // the default, three levels a pass after a first of two, the
            // final pass carrying the last; entry 5 the same with single
            // halvings.
            const struct {
                int levels, first, final;
            } settings[6] = {{}, {1, 1, 0}, {2, 2, 0}, {3, 3, 1}, {3, 2, 3}, {1, 1, 3}};
            float sums[6], dots[6], dotValues[6];
            for (int levels = 1; levels <= 5; ++levels) {
                FoldLevels use(settings[levels].levels, settings[levels].first, settings[levels].final);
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
            for (int levels = 2; levels <= 5; ++levels) {
                EXPECT_EQ(floatBits(sums[levels]), floatBits(sums[1])) << levels << " levels: sum";
                EXPECT_EQ(floatBits(dots[levels]), floatBits(dots[1])) << levels << " levels: dot";
                EXPECT_EQ(floatBits(dotValues[levels]), floatBits(dotValues[1])) << levels << " levels: dotValue";
            }
        }
    }
}

// The solver's quotients in the final passes of its dot products: the bits
// of a dot product and a division of its own, 0 where the divisor is 0, in
// no more passes than the dot product alone (one more for the second form
// where the device draws into one target).
TEST_F(ReductionTest, QuotientsInTheFinalPassHaveTheBitsOfADotAndADivision) {
    clFloat scalar(device), reference(device), referenceQuotient(device), result(device),
        quotient(device);
    const bool twoTargets = clDefaultContext()->drawsTwoTargets();
    for (bool fourComponents : {false, true}) {
        for (int side : {2, 37, 512}) {
            std::vector<float> x, y;
            std::unique_ptr<clVector> a = randomVector(device, fourComponents, side, side, 21, &x),
                                      b = randomVector(device, fourComponents, side, side, 22, &y);
            for (float other : {0.37f, 0.0f}) {
                for (bool two : {true, false}) {
                    SCOPED_TRACE(std::to_string(side) + (fourComponents ? " four" : " one") +
                                 ", scalar " + std::to_string(other) + (two ? ", two targets" : ", one target"));
                    clDefaultContext()->useTwoTargets(two && twoTargets);
                    ASSERT_EQ(scalar.setValue(other), S_OK);
                    ASSERT_EQ(a->dot(b.get(), &reference), S_OK);
                    uint64_t draws = device->counters().draws;
                    ASSERT_EQ(a->dot(b.get(), &result), S_OK);
                    const uint64_t dotPasses = device->counters().draws - draws;

                    // quotient = scalar / a·b
                    ASSERT_EQ(scalar.divideSafe(&reference, &referenceQuotient, 1.0f, 1.0f), S_OK);
                    draws = device->counters().draws;
                    ASSERT_EQ(a->dotDividing(b.get(), &scalar, &quotient), S_OK);
                    EXPECT_EQ(device->counters().draws - draws, dotPasses);
                    EXPECT_EQ(floatBits(quotient.getValue()), floatBits(referenceQuotient.getValue()));

                    // result = a·b, quotient = result / scalar
                    ASSERT_EQ(reference.divideSafe(&scalar, &referenceQuotient, 1.0f, 1.0f), S_OK);
                    ASSERT_EQ(result.setValue(-1.0f), S_OK);
                    draws = device->counters().draws;
                    ASSERT_EQ(a->dotAndQuotient(b.get(), &result, &scalar, &quotient), S_OK);
                    EXPECT_EQ(device->counters().draws - draws, dotPasses + (clDefaultContext()->drawsTwoTargets() ? 0 : 1));
                    EXPECT_EQ(floatBits(result.getValue()), floatBits(reference.getValue()));
                    EXPECT_EQ(floatBits(quotient.getValue()), floatBits(referenceQuotient.getValue()));
                    if (other == 0.0f) {
                        EXPECT_EQ(quotient.getValue(), 0.0f);
                    }
                }
            }
        }
    }
    clDefaultContext()->useTwoTargets(twoTargets);
    // A dot product of zeros divides into 0; a scalar read may not be written.
    clVector1 zero(device, 8, 8, false);
    ASSERT_EQ(zero.clear(), S_OK);
    ASSERT_EQ(scalar.setValue(2.0f), S_OK);
    ASSERT_EQ(zero.dotDividing(&zero, &scalar, &quotient), S_OK);
    EXPECT_EQ(quotient.getValue(), 0.0f);
    EXPECT_EQ(zero.dotDividing(&zero, &scalar, &scalar), D3DERR_INVALIDCALL);
    EXPECT_EQ(zero.dotAndQuotient(&zero, &scalar, &scalar, &quotient), D3DERR_INVALIDCALL);
    EXPECT_EQ(zero.dotAndQuotient(&zero, &result, &scalar, &scalar), D3DERR_INVALIDCALL);
    EXPECT_EQ(zero.dotAndQuotient(&zero, &result, &scalar, &result), D3DERR_INVALIDCALL);
}

TEST_F(ReductionTest, PingPongCarriesFromOneReductionToTheNext) {
    FoldLevels single(1);
    clFloat result(device);
    clVector1 odd(device, 16, 16, false);  // three halving passes
    std::vector<float> x = pattern(256, 4);
    EXPECT_EQ(odd.setData(x.data()), S_OK);
    EXPECT_EQ(odd.pingPong, 0);
    EXPECT_EQ(odd.sum(&result), S_OK);
    EXPECT_EQ(odd.pingPong, 1);
    EXPECT_EQ(odd.sum(&result), S_OK);
    EXPECT_EQ(odd.pingPong, 0);
    EXPECT_EQ(result.getValue(), cpuDot(x, std::vector<float>(256, 1.0f)));
}

TEST_F(ReductionTest, DeviceSideWorkCreatesNothingReadsNothingBackAndComputesTheRightValues) {
    const int w = 64, h = 32;
    clVector1 a(device, w, h, false), b(device, w, h, false), c(device, w, h, false);
    clFloat dotResult(device), sumResult(device), factor(device);
    std::vector<float> x = pattern(w * h, 1);
    EXPECT_EQ(a.setData(x.data()), S_OK);
    EXPECT_EQ(b.setData(x.data()), S_OK);
    EXPECT_EQ(factor.setValue(0.5f), S_OK);
    // With b = k·x on entry (a = x throughout), one round leaves dot = k·x·x,
    // sum = Σx and b = 3·(x + k/2·x − x/2) = (1.5 + 1.5·k)·x.
    double k = 1, kAtDot = 0;
    auto work = [&] {
        EXPECT_EQ(a.dot(&b, &dotResult), S_OK);
        EXPECT_EQ(a.sum(&sumResult), S_OK);
        EXPECT_EQ(a.addScaled(&b, &c, 1, 2), S_OK);
        EXPECT_EQ(a.addMultiplied(&b, &c, 1, &factor), S_OK);
        EXPECT_EQ(c.subtractMultiplied(&a, &c, 1, &factor), S_OK);
        EXPECT_EQ(c.multiplyScalar(3), S_OK);
        EXPECT_EQ(b.assign(&c), S_OK);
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
