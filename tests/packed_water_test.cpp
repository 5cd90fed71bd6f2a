// The water in four cells a texel: the stencil matrix's products on packed
// vectors against the CPU on grids whose cells fill every corner and edge of
// a texel (odd sides leave padding that must stay out of the equations), the
// next direction formed with its product, both layouts' water after many
// steps, and the passes a step takes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cpu_water.h"
#include "framework/library_names.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "library_fixture.h"
#include "scene_fixture.h"

namespace {

// These tests build the same effects many times and look at no compiler
// warning, so the driver's shader cache stays on for them (the headless
// device turns it off only where the environment says nothing).
const bool kShaderCacheKept = setenv("MESA_SHADER_CACHE_DISABLE", "false", 0) == 0;

struct Grid {
    int w, h;
};

// Grids whose cells reach every channel of a texel on every edge: even and
// odd sides, one row, one column, a single texel.
const Grid kGrids[] = {{8, 6}, {7, 5}, {6, 5}, {5, 6}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {1, 1}};

std::string name(const Grid& g) { return std::to_string(g.w) + " x " + std::to_string(g.h); }

// A packed vector of the grid: 2 x 2 cells a texel, rounded up.
std::unique_ptr<clVector4> packedVector(IDirect3DDevice9* device, const Grid& g) {
    return std::make_unique<clVector4>(device, g.w + g.w % 2, g.h + g.h % 2, false);
}

// Packs W·H values (row 0 first) through the library's packing; the padding
// then holds 0.
void pack(IDirect3DDevice9* device, const Grid& g, const std::vector<float>& cells, clVector4* out) {
    clVector1 plain(device, g.w, g.h, false);
    ASSERT_EQ(plain.setData(cells.data()), S_OK);
    ASSERT_EQ(out->packFrom(&plain), S_OK);
}

std::vector<float> unpack(IDirect3DDevice9* device, const Grid& g, clVector4* in) {
    clVector1 plain(device, g.w, g.h, false);
    EXPECT_EQ(in->unpackTo(&plain), S_OK);
    return dataOf(plain);
}

// The padding of a packed vector, read raw: the cells past an odd side, in
// the channels tPackVector gives them (red, green, blue, alpha = the cells
// (0, 0), (1, 0), (0, 1), (1, 1) of the texel's block).
std::vector<float> padding(clVector4& v, const Grid& g) {
    std::vector<float> raw = dataOf(v), out;
    for (int y = 0; y < 2 * v.height; ++y)
        for (int x = 0; x < 2 * v.width; ++x)
            if (x >= g.w || y >= g.h)
                out.push_back(raw[4 * ((size_t)(y / 2) * v.width + x / 2) + (x & 1) + 2 * (y & 1)]);
    return out;
}

// Puts `value` into every padding cell of a packed vector, as a caller's own
// data might hold there.
void fillPadding(clVector4& v, const Grid& g, float value) {
    std::vector<float> raw = dataOf(v);
    for (int y = 0; y < 2 * v.height; ++y)
        for (int x = 0; x < 2 * v.width; ++x)
            if (x >= g.w || y >= g.h)
                raw[4 * ((size_t)(y / 2) * v.width + x / 2) + (x & 1) + 2 * (y & 1)] = value;
    ASSERT_EQ(v.setData(raw.data()), S_OK);
}

double largest(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

using PackedWaterTest = LibraryTest;

// Every product form of the stencil matrix on packed vectors: with the
// padding of the operands full of junk, the cells of the grid get the CPU's
// values (neighbours beyond the grid read 0) and the padding is written 0.
TEST_F(PackedWaterTest, StencilProductsOnPackedVectorsMatchTheCpuOnEveryEdgeOfATexel) {
    const float velocity = 0.7f;
    const double e = crankNicolsonCoupling(1.0f, velocity, 1.0f, 1.0f);
    struct Operation {
        const char* name;
        // out from x, b and out's old values, on the GPU and on the CPU
        HRESULT (*gpu)(clStencilMatrix&, clVector4* x, clVector4* b, clVector4* out);
        double (*cpu)(double product, double b, double old);
    } operations[] = {
        {"A x", [](clStencilMatrix& m, clVector4* x, clVector4*, clVector4* out) { return m.multiply(0, x, nullptr, out); },
         [](double ax, double, double) { return ax; }},
        {"A x - b", [](clStencilMatrix& m, clVector4* x, clVector4* b, clVector4* out) { return m.multiply(clSubtractAddend, x, b, out); },
         [](double ax, double b, double) { return ax - b; }},
        {"b - A x", [](clStencilMatrix& m, clVector4* x, clVector4* b, clVector4* out) { return m.multiply(clAddendMinusProduct, x, b, out); },
         [](double ax, double b, double) { return b - ax; }},
        {"out + A x", [](clStencilMatrix& m, clVector4* x, clVector4*, clVector4* out) { return m.multiplyAdd(0, x, nullptr, out); },
         [](double ax, double, double old) { return old + ax; }},
        {"out + A x + b", [](clStencilMatrix& m, clVector4* x, clVector4* b, clVector4* out) { return m.multiplyAdd(clAddAddend, x, b, out); },
         [](double ax, double b, double old) { return old + ax + b; }},
    };
    for (const Grid& g : kGrids) {
        const size_t n = (size_t)g.w * g.h;
        std::vector<float> xs = randomValues(n, 31), bs = randomValues(n, 32), olds = randomValues(n, 33);
        CpuWater<double> cpu(g.w, g.h, e);
        const std::vector<double> ax = cpu.apply(std::vector<double>(xs.begin(), xs.end()));
        for (const Operation& op : operations) {
            SCOPED_TRACE(name(g) + ": " + op.name);
            clStencilMatrix matrix(device, g.w, g.h, 1.0f, velocity, 1.0f, 1.0f);
            auto x = packedVector(device, g), b = packedVector(device, g), out = packedVector(device, g);
            pack(device, g, xs, x.get());
            pack(device, g, bs, b.get());
            pack(device, g, olds, out.get());
            for (clVector4* v : {x.get(), b.get(), out.get()}) fillPadding(*v, g, 1e6f);
            const uint64_t draws = device->counters().draws;
            ASSERT_EQ(op.gpu(matrix, x.get(), b.get(), out.get()), S_OK);
            EXPECT_EQ(device->counters().draws - draws, 1u) << "one pass";
            std::vector<double> expected(n);
            for (size_t i = 0; i < n; ++i) expected[i] = op.cpu(ax[i], bs[i], olds[i]);
            // Five float products and sums of values up to 4 with
            // coefficients up to 1 + 4e: a few roundings of 2^-24 of the
            // largest value.
            const double tolerance = 4e-7 * (largest(expected) + 1.0);
            const std::vector<float> got = unpack(device, g, out.get());
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR(got[i], expected[i], tolerance)
                    << "cell (" << i % g.w << ", " << i / g.w << ")";
            for (float v : padding(*out, g)) ASSERT_EQ(v, 0.0f) << "padding";
        }
    }
}

// The next search direction p = r + beta·p and its product q = A·p in one
// pass with two targets, and in a weighted addition and a product where the
// device has one target: the same values in both layouts as on the CPU.
TEST_F(PackedWaterTest, TheNextDirectionAndItsProductMatchTheCpuInBothLayouts) {
    const Grid g{7, 5};
    const size_t n = (size_t)g.w * g.h;
    const float velocity = 0.5f, beta = 0.37f;
    std::vector<float> rs = randomValues(n, 41), ps = randomValues(n, 42);
    CpuWater<double> cpu(g.w, g.h, crankNicolsonCoupling(1.0f, velocity, 1.0f, 1.0f));
    std::vector<double> next(n);
    for (size_t i = 0; i < n; ++i) next[i] = (double)rs[i] + (double)beta * ps[i];
    const std::vector<double> product = cpu.apply(next);
    clFloat scalar(device);
    EXPECT_EQ(scalar.setValue(beta), S_OK);
    const bool twoTargets = clDefaultContext()->drawsTwoTargets();
    for (bool packed : {false, true}) {
        for (bool fused : {true, false}) {
            SCOPED_TRACE(std::string(packed ? "four cells" : "one cell") + " a texel, " +
                         (fused ? "one pass" : "two passes"));
            clStencilMatrix matrix(device, g.w, g.h, 1.0f, velocity, 1.0f, 1.0f);
            std::unique_ptr<clVector> r, p, q;
            std::vector<float> gotP, gotQ;
            if (packed) {
                auto r4 = packedVector(device, g), p4 = packedVector(device, g), q4 = packedVector(device, g);
                pack(device, g, rs, r4.get());
                pack(device, g, ps, p4.get());
                clDefaultContext()->useTwoTargets(fused);
                const HRESULT hr = matrix.directionAndProduct(r4.get(), p4.get(), &scalar, q4.get());
                clDefaultContext()->useTwoTargets(twoTargets);
                ASSERT_EQ(hr, S_OK);
                gotP = unpack(device, g, p4.get());
                gotQ = unpack(device, g, q4.get());
                for (float v : padding(*q4, g)) ASSERT_EQ(v, 0.0f) << "padding of q";
            } else {
                clVector1 r1(device, g.w, g.h, false), p1(device, g.w, g.h, false), q1(device, g.w, g.h, false);
                EXPECT_EQ(r1.setData(rs.data()), S_OK);
                EXPECT_EQ(p1.setData(ps.data()), S_OK);
                clDefaultContext()->useTwoTargets(fused);
                const uint64_t draws = device->counters().draws;
                const HRESULT hr = matrix.directionAndProduct(&r1, &p1, &scalar, &q1);
                clDefaultContext()->useTwoTargets(twoTargets);
                ASSERT_EQ(hr, S_OK);
                EXPECT_EQ(device->counters().draws - draws, fused ? 1u : 2u);
                gotP = dataOf(p1);
                gotQ = dataOf(q1);
            }
            const double tolerance = 4e-7 * (largest(product) + 1.0);
            for (size_t i = 0; i < n; ++i) {
                ASSERT_NEAR(gotP[i], next[i], tolerance) << "p at cell " << i;
                ASSERT_NEAR(gotQ[i], product[i], tolerance) << "q at cell " << i;
            }
        }
    }
    // q may be neither r nor p.
    clStencilMatrix matrix(device, g.w, g.h, 1.0f, velocity, 1.0f, 1.0f);
    clVector1 r(device, g.w, g.h, false), p(device, g.w, g.h, false);
    EXPECT_EQ(matrix.directionAndProduct(&r, &p, &scalar, &p), D3DERR_INVALIDCALL);
    EXPECT_EQ(matrix.directionAndProduct(&r, &p, &scalar, &r), D3DERR_INVALIDCALL);
}

// The scene's water in either layout, on a headless device.
class LayoutTest : public SceneTest {
protected:
    // The heights after `frames` frames of rain from flat water.
    std::vector<float> rainedOn(const Grid& g, float damping, int layout, int frames) {
        build(g.w, g.h, 0.3f, damping, layout);
        Rain rain;
        rain.rainEnabled = true;
        rain.rainInterval = 3;
        rain.positions.seed(7);
        for (int i = 0; i < frames; ++i)
            EXPECT_EQ(scene.frameMove(device, FrameInput{}, rain), S_OK);
        std::vector<float> out = heights();
        scene.release();
        return out;
    }
};

// The two layouts solve the same equations: their reductions add in the
// same order, so their heights agree to the bit here; the bound is the one
// promised, 2e-6 of the amplitude (their step could round differently on
// another rasteriser).
TEST_F(LayoutTest, BothLayoutsGiveTheSameWaterAfterAHundredFramesOfRain) {
    const Grid grids[] = {{256, 192}, {97, 61}, {1, 40}, {40, 1}, {3, 2}};
    for (const Grid& g : grids) {
        for (float damping : {0.0f, kDefaultDamping}) {
            SCOPED_TRACE(name(g) + ", damping " + std::to_string(damping));
            const std::vector<float> one = rainedOn(g, damping, kOneCellLayout, 100);
            const std::vector<float> four = rainedOn(g, damping, kPackedLayout, 100);
            double amplitude = 0, difference = 0;
            for (size_t i = 0; i < one.size(); ++i) {
                amplitude = std::max(amplitude, (double)std::fabs(one[i]));
                difference = std::max(difference, (double)std::fabs(one[i] - four[i]));
            }
            EXPECT_GT(amplitude, 0.05) << "the rain moved the water";
            EXPECT_LE(difference, 2e-6 * amplitude);
        }
    }
}

// The step as its operations one pass each: every halving of a dot product
// a pass of its own, then its final pass, each quotient its own division,
// every two-output pass as two, and the time levels copied.
void stepOnePassAnOperation(WaterSimulation& w, int n) {
    clConjGradSolver& s = *w.solver;
    clFloat sigma(clDevice);
    ASSERT_EQ(w.rightHandSide->computeRHS(w.previousHeights, w.currentHeights), S_OK);
    ASSERT_EQ(s.matrix->residualAndCopy(s.x, s.b, s.r, s.p), S_OK);
    ASSERT_EQ(s.r->dot(s.r, s.rho), S_OK);
    ASSERT_EQ(s.matrix->multiply(0, s.p, nullptr, s.q), S_OK);
    for (int k = 0;; ++k) {
        ASSERT_EQ(s.p->dot(s.q, &sigma), S_OK);
        ASSERT_EQ(s.rho->divideSafe(&sigma, s.alpha, 1.0f, 1.0f), S_OK);
        if (k == n - 1) break;
        ASSERT_EQ(s.x->addAndSubtractMultiplied(s.p, s.r, s.q, 1.0f, s.alpha), S_OK);
        ASSERT_EQ(s.r->dot(s.r, s.rhoNew), S_OK);
        ASSERT_EQ(s.rhoNew->divideSafe(s.rho, s.beta, 1.0f, 1.0f), S_OK);
        ASSERT_EQ(s.matrix->directionAndProduct(s.r, s.p, s.beta, s.q), S_OK);
        std::swap(s.rho, s.rhoNew);
    }
    ASSERT_EQ(s.x->addMultiplied(s.p, s.x, 1.0f, s.alpha), S_OK);
    ASSERT_EQ(w.previousHeights->assign(w.currentHeights), S_OK);
    ASSERT_EQ(w.currentHeights->assign(s.x), S_OK);
}

// What a step costs in passes: the right-hand side, the residual with the
// first direction, the first product, the updates of x and r, the next
// direction with its product and the last update of x with the new current
// level (the time levels move by handle), besides four dot products whose
// final passes carry the quotients: three passes each from 256 x 256 and
// 512 x 512 texels (a first of two halvings, one of three, the final), four
// from 97 x 61 one cell a texel. And its heights, with drops between the
// steps, are those of its operations one pass each, bit for bit.
TEST_F(LayoutTest, AStepTakesSixPassesBesidesItsDotProductsAndKeepsTheBitsOfOnePassAnOperation) {
    struct Case {
        Grid grid;
        int layout, passes;
    } cases[] = {
        {{1024, 1024}, kPackedLayout, 6 + 4 * 3}, {{512, 512}, kPackedLayout, 6 + 4 * 3},
        {{512, 512}, kOneCellLayout, 6 + 4 * 3},  {{97, 61}, kPackedLayout, 6 + 4 * 3},
        {{97, 61}, kOneCellLayout, 6 + 4 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.grid) + ", layout " + std::to_string(c.layout));
        WaterParameters parameters;
        parameters.layout = c.layout;
        ASSERT_EQ(clInitDevice(device), S_OK);
        clContext& context = *clDefaultContext();
        const bool twoTargets = context.drawsTwoTargets();
        const int levels = context.foldLevelsPerPass(), first = context.firstPassFoldLevels(),
                  final = context.finalPassFoldLevels();
        WaterSimulation water, reference;
        ASSERT_EQ(water.build(device, c.grid.w, c.grid.h, parameters), S_OK);
        ASSERT_EQ(reference.build(device, c.grid.w, c.grid.h, parameters), S_OK);
        const size_t cells = (size_t)c.grid.w * c.grid.h;
        std::vector<float> drop = randomValues(cells, 51, 0.5f);
        for (WaterSimulation* w : {&water, &reference}) ASSERT_EQ(w->setHeights(w->currentHeights, drop.data()), S_OK);
        for (int step = 0; step < 4; ++step) {
            if (step == 2) {  // a drop between steps: the solve starts from the last solution
                drop = randomValues(cells, 52, 0.5f);
                for (WaterSimulation* w : {&water, &reference})
                    ASSERT_EQ(w->setHeights(w->currentHeights, drop.data()), S_OK);
            }
            const uint64_t draws = device->counters().draws;
            EXPECT_EQ(water.step(2), S_OK);
            EXPECT_EQ(device->counters().draws - draws, (uint64_t)c.passes) << "step " << step;
            context.useTwoTargets(false);
            context.setFoldLevels(1, 1);
            context.setFinalPassFoldLevels(0);
            stepOnePassAnOperation(reference, 2);
            context.useTwoTargets(twoTargets);
            context.setFoldLevels(levels, first);
            context.setFinalPassFoldLevels(final);
        }
        std::vector<float> got(cells), expected(cells), previous(cells), expectedPrevious(cells);
        ASSERT_EQ(water.getHeights(water.currentHeights, got.data()), S_OK);
        ASSERT_EQ(reference.getHeights(reference.currentHeights, expected.data()), S_OK);
        ASSERT_EQ(water.getHeights(water.previousHeights, previous.data()), S_OK);
        ASSERT_EQ(reference.getHeights(reference.previousHeights, expectedPrevious.data()), S_OK);
        double amplitude = 0;
        for (float v : got) amplitude = std::max(amplitude, (double)std::fabs(v));
        EXPECT_GT(amplitude, 0.01) << "the water moves";
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), cells * sizeof(float)), 0) << "current heights";
        EXPECT_EQ(std::memcmp(previous.data(), expectedPrevious.data(), cells * sizeof(float)), 0)
            << "previous heights";
        water.release();
        reference.release();
        clReleaseDevice();
    }
}
