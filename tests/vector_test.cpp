// GPU vectors: storage and read-back in both layouts, the arithmetic against a
// double-precision CPU computation, packing, text dumps, the shared effect's
// lifetime and what a plain-texture vector refuses.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/library_names.h"
#include "gpu_core/cl_float.h"
#include "gpu_core/cl_vector.h"
#include "library_fixture.h"

namespace {

// Copies the text before freeing it with delete[], so the argument must be a zero-terminated array
// made with new[] that nothing else frees or uses afterwards.
std::wstring textOf(wchar_t* text) {
    std::wstring out(text);
    delete[] text;
    return out;
}

}  // namespace

using VectorTest = LibraryTest;

// A clVector4 texel holds a 2 x 2 block of elements, so its sides are halved by integer division:
// 512 gives 256 texels and 256 * 256 * 4 = 262144 floats, while 511 gives 255 texels and getWidth
// reports 510, without the odd last column.
TEST_F(VectorTest, SizesOfBothLayouts) {
    clVector4 v512(device, 512, 512, false), v511(device, 511, 511, false);
    EXPECT_EQ(v512.width, 256);
    EXPECT_EQ(v512.getSize(), 262144);
    EXPECT_EQ(v512.getWidth(), 512);
    EXPECT_EQ(v511.width, 255);
    EXPECT_EQ(v511.getWidth(), 510);
    // The expected area is the largest power of two not above the count: 5 gives 2 x 2 = 4 cells,
    // and 3000 gives 64 x 32 = 2048. When the exponent is odd the width takes the extra factor of
    // two, as in 8 = 4 x 2. A count of 0 still gets one texel.
    struct Case {
        int count, width, height;
    } counts[] = {{1, 1, 1}, {0, 1, 1}, {5, 2, 2}, {8, 4, 2}, {2048, 64, 32}, {4096, 64, 64},
                  {3000, 64, 32}};
    for (const Case& c : counts) {
        clVector1 v;
        EXPECT_EQ(v.createForCount(device, c.count, false, D3DFMT_R32F), S_OK);
        EXPECT_EQ(v.width, c.width) << "count " << c.count;
        EXPECT_EQ(v.height, c.height) << "count " << c.count;
    }
    // A side below one texel, or more elements than an int counts, is refused
    // before anything is made; the vector keeps no size (the sanitizer build
    // traps a size that overflows).
    struct Refused {
        // The products sit just past the limit on purpose. 46341 * 46341 = 2147488281 exceeds the
        // largest int, 2147483647. The last case has only 2^29 texels, but four components each
        // make 2^31 floats, so the check has to count components and not texels.
        int w, h;
        D3DFORMAT format;
    } refused[] = {{0, 4, D3DFMT_R32F},        {4, 0, D3DFMT_R32F},
                   {-3, 4, D3DFMT_R32F},       {1 << 20, 1 << 20, D3DFMT_R32F},
                   {46341, 46341, D3DFMT_R32F}, {1 << 15, 1 << 14, D3DFMT_A32B32G32R32F}};
    // Taken before the first refusal and compared after the last one, so it covers the create
    // calls in the loop as well as the two constructors below it.
    const uint64_t created = device->counters().textureCreations;
    for (const Refused& r : refused) {
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
        clVector1 v;
        EXPECT_EQ(v.create(device, r.w, r.h, false, r.format), D3DERR_INVALIDCALL);
        EXPECT_EQ(v.texture, nullptr);
        EXPECT_EQ(v.getSize(), 0);
    }
    // A constructor returns no HRESULT, so a refusal shows only in the size and the null texture.
    // The first asks for 2^16 * 2^15 = 2^31 elements; the second has sides of 1 / 2 = 0 texels.
    clVector4 huge(device, 1 << 16, 1 << 15, false), none(device, 1, 1, false);
    EXPECT_EQ(huge.getSize(), 0);
    EXPECT_EQ(none.texture, nullptr);
    EXPECT_EQ(device->counters().textureCreations, created);
}

TEST_F(VectorTest, SetDataThenGetDataIsBitForBitAndClearGivesZeros) {
    clVector1 one(device, 13, 7, false);
    clVector4 four(device, 10, 6, false);
    // getSize counts floats and not texels, which lets one loop serve both layouts: 13 * 7 = 91
    // values for the first, and 5 * 3 texels of four = 60 for the second.
    for (clVector* v : {(clVector*)&one, (clVector*)&four}) {
        std::vector<float> values = randomValues((size_t)v->getSize(), 3);
        ASSERT_EQ(v->setData(values.data()), S_OK);
        std::vector<float> back = dataOf(*v);
        // Compares bytes because a float comparison would accept -0 for 0 and could not match a
        // NaN with itself.
        EXPECT_EQ(std::memcmp(back.data(), values.data(), values.size() * 4), 0);
        ASSERT_EQ(v->clear(), S_OK);
        for (float x : dataOf(*v)) ASSERT_EQ(x, 0.0f);
    }
}

// Runs each operation three times: into a third vector, into its own left operand and into its
// right one. Direct3D 9 does not define reading a texture that is also the render target, so the
// aliased runs work only if the pass draws into a different texture first.
TEST_F(VectorTest, ArithmeticMatchesTheCpuAlsoWhenTheDestinationIsASource) {
    // Tolerance: one multiply-add per element in float against the double
    // result, |error| <= 2^-22 of the operands' scale; 1e-5 absolute covers it.
    const int w = 9, h = 5, n = w * h;
    const std::vector<float> xs = randomValues(n, 1), ys = randomValues(n, 2);
    // All three factors are exact in binary, so the double computation uses the very same numbers
    // and the tolerance has to cover only the rounding of the products and sums. They differ from
    // each other, so a swapped factor shows.
    const float a = 0.75f, b = -1.25f, m = 2.5f;
    clFloat scalar(device);
    EXPECT_EQ(scalar.setValue(m), S_OK);
    using Op = std::function<HRESULT(clVector&, clVector&, clVector&)>;
    // An operation receives (this, other, destination). The lambdas capture the factors and the
    // scalar by reference, so the table must not outlive this test's locals. With x = 0.5 and y =
    // 1, addScaled expects 0.375 - 1.25 = -0.875 and subtractScaled 0.375 + 1.25 = 1.625.
    struct Case {
        const char* name;
        Op op;
        std::function<double(double, double)> expected;  // of (this, other)
    } cases[] = {
        {"addScaled", [&](clVector& t, clVector& o, clVector& d) { return t.addScaled(&o, &d, a, b); },
         [&](double x, double y) { return a * x + b * y; }},
        {"subtractScaled",
         [&](clVector& t, clVector& o, clVector& d) { return t.subtractScaled(&o, &d, a, b); },
         [&](double x, double y) { return a * x - b * y; }},
        {"combine 1", [&](clVector& t, clVector& o, clVector& d) { return t.combine(1, &o, &d, a, b); },
         [&](double x, double y) { return a * x + b * y; }},
        {"combine 2", [&](clVector& t, clVector& o, clVector& d) { return t.combine(2, &o, &d, a, b); },
         [&](double x, double y) { return a * x - b * y; }},
        {"addMultiplied",
         [&](clVector& t, clVector& o, clVector& d) { return t.addMultiplied(&o, &d, a, &scalar); },
         [&](double x, double y) { return a * x + m * y; }},
        {"subtractMultiplied",
         [&](clVector& t, clVector& o, clVector& d) { return t.subtractMultiplied(&o, &d, a, &scalar); },
         [&](double x, double y) { return a * x - m * y; }},
    };
    // Names the vector that receives the result; This and Other are the aliased runs.
    enum Destination { Separate, This, Other };
    for (const Case& c : cases)
        for (Destination where : {Separate, This, Other}) {
            SCOPED_TRACE(std::string(c.name) + " into " +
                         (where == Separate ? "a third vector" : where == This ? "this" : "other"));
            // Made afresh for each run, because an aliased destination overwrites one of the
            // inputs.
            clVector1 self(device, w, h, false), other(device, w, h, false), third(device, w, h, false);
            EXPECT_EQ(self.setData(xs.data()), S_OK);
            EXPECT_EQ(other.setData(ys.data()), S_OK);
            clVector& dst = where == Separate ? third : where == This ? self : other;
            ASSERT_EQ(c.op(self, other, dst), S_OK);
            std::vector<float> got = dataOf(dst);
            // Expected values come from the CPU copies xs and ys, since self or other may already
            // hold the result here.
            for (int i = 0; i < n; ++i) ASSERT_NEAR(got[i], c.expected(xs[i], ys[i]), 1e-5) << "element " << i;
        }

    clVector1 v(device, w, h, false);
    EXPECT_EQ(v.setData(xs.data()), S_OK);
    // Kept only to compare addresses: after the next call the texture belongs to the pool again
    // and may be handed to another vector.
    IDirect3DTexture9* before = v.texture;
    // A factor of 1 leaves the values alone, so the exact comparison further down can show that
    // the move to another texture loses nothing.
    ASSERT_EQ(v.multiplyScalar(1.0f), S_OK);
    EXPECT_NE(v.texture, before) << "the result lives in another pool texture";
    // The index has to move together with the texture; otherwise the vector would later give back
    // an entry that holds some other texture.
    EXPECT_EQ(clPool->renderTargets[v.poolIndex].texture, v.texture);
    int freeHolders = 0, heldHolders = 0;
    // Counts the entries that hold the old texture. Two of them would let the pool hand the same
    // texture to two vectors, and one still marked in use would keep it from being reused.
    for (const clPoolEntry& entry : clPool->renderTargets)
        if (entry.texture == before) ++(entry.inUse ? heldHolders : freeHolders);
    EXPECT_EQ(freeHolders, 1) << "the old texture is in exactly one entry, a free one";
    EXPECT_EQ(heldHolders, 0);
    EXPECT_EQ(dataOf(v), xs);
    ASSERT_EQ(v.multiplyScalar(-3.0f), S_OK);
    std::vector<float> scaled = dataOf(v);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(scaled[i], -3.0 * xs[i], 1e-5);
    // The vector is left operand, right operand and destination at once. x - x is exactly zero for
    // finite floats, so no tolerance is needed.
    ASSERT_EQ(v.subtractScaled(&v, &v, 1, 1), S_OK);
    for (float x : dataOf(v)) ASSERT_EQ(x, 0.0f);

    // Modes other than 1 and 2 draw nothing and leave the destination.
    clVector1 o(device, w, h, false), d(device, w, h, false);
    // The subtraction above left v at zero, so it is filled again. The destination starts as xs,
    // and a mode that did draw would leave xs + ys or xs - ys in it.
    EXPECT_EQ(v.setData(xs.data()), S_OK);
    EXPECT_EQ(o.setData(ys.data()), S_OK);
    EXPECT_EQ(d.setData(xs.data()), S_OK);
    uint64_t draws = device->counters().draws;
    for (int mode : {0, 3}) EXPECT_EQ(v.combine(mode, &o, &d, 1, 1), S_OK);
    EXPECT_EQ(device->counters().draws, draws);
    EXPECT_EQ(dataOf(d), xs);
}

// The device-resident factor is read once per draw, the constant one is a
// parameter: with the same value both must give the same bits, in both
// layouts and for factors whose products round.
TEST_F(VectorTest, DeviceScalarFactorGivesTheBitsOfTheSameConstantFactor) {
    clFloat scalar(device);
    for (bool fourComponents : {false, true}) {
        for (float m : {2.5f, 0.1f, -3.3333333f, 1e-3f}) {
            SCOPED_TRACE(std::string(fourComponents ? "four" : "one") + " component(s), factor " +
                         std::to_string(m));
            EXPECT_EQ(scalar.setValue(m), S_OK);
            std::unique_ptr<clVector> x, y, viaScalar, viaConstant;
            // 34 x 18 elements in blocks of 2 x 2 fill 17 x 9 texels, so both layouts draw over a
            // texture of the same size, with 612 and 153 floats.
            for (auto* v : {&x, &y, &viaScalar, &viaConstant})
                v->reset(fourComponents ? (clVector*)new clVector4(device, 34, 18, false)
                                        : (clVector*)new clVector1(device, 17, 9, false));
            const size_t n = (size_t)x->getSize();
            const std::vector<float> xs = randomValues(n, 7), ys = randomValues(n, 8);
            EXPECT_EQ(x->setData(xs.data()), S_OK);
            EXPECT_EQ(y->setData(ys.data()), S_OK);
            ASSERT_EQ(x->addMultiplied(y.get(), viaScalar.get(), 0.7f, &scalar), S_OK);
            ASSERT_EQ(x->addScaled(y.get(), viaConstant.get(), 0.7f, m), S_OK);
            // No tolerance here: a and both operands are the same in the two calls, so only the
            // way the factor reaches the shader could make a difference.
            EXPECT_EQ(dataOf(*viaScalar), dataOf(*viaConstant)) << "add";
            ASSERT_EQ(x->subtractMultiplied(y.get(), viaScalar.get(), 0.7f, &scalar), S_OK);
            ASSERT_EQ(x->subtractScaled(y.get(), viaConstant.get(), 0.7f, m), S_OK);
            EXPECT_EQ(dataOf(*viaScalar), dataOf(*viaConstant)) << "subtract";
        }
    }
}

// The solver's two updates, x + m * p and r - m * q, in one pass with two
// targets, against the two passes they replace; and the same through those
// two passes where the device has one target.
TEST_F(VectorTest, BothUpdatesInOnePassGiveTheBitsOfTheTwoPasses) {
    clFloat scalar(device);
    EXPECT_EQ(scalar.setValue(-0.3718f), S_OK);
    // Remembers the context's setting, because the loop changes it and the context is shared
    // beyond this test.
    const bool twoTargets = clDefaultContext()->drawsTwoTargets();
    // Without a second target the fused case would take two draws and fail the draw count below
    // for the wrong reason, so the test stops here.
    ASSERT_TRUE(twoTargets) << "the device offers a second render target";
    for (bool fourComponents : {false, true}) {
        for (bool fused : {true, false}) {
            SCOPED_TRACE(std::string(fourComponents ? "four" : "one") + " component(s), " +
                         (fused ? "one pass" : "two passes"));
            std::unique_ptr<clVector> x, p, r, q, xExpected, rExpected;
            for (auto* v : {&x, &p, &r, &q, &xExpected, &rExpected})
                v->reset(fourComponents ? (clVector*)new clVector4(device, 34, 18, false)
                                        : (clVector*)new clVector1(device, 17, 9, false));
            const size_t n = (size_t)x->getSize();
            EXPECT_EQ(x->setData(randomValues(n, 21).data()), S_OK);
            EXPECT_EQ(p->setData(randomValues(n, 22).data()), S_OK);
            EXPECT_EQ(r->setData(randomValues(n, 23).data()), S_OK);
            EXPECT_EQ(q->setData(randomValues(n, 24).data()), S_OK);
            // The expected vectors must be computed first: the combined call writes its results
            // into x and r, which are inputs here. It should leave 0.9 * x + m * p in x and 0.9 *
            // r - m * q in r.
            ASSERT_EQ(x->addMultiplied(p.get(), xExpected.get(), 0.9f, &scalar), S_OK);
            ASSERT_EQ(r->subtractMultiplied(q.get(), rExpected.get(), 0.9f, &scalar), S_OK);
            clDefaultContext()->useTwoTargets(fused);
            const uint64_t draws = device->counters().draws;
            // The result is held back and checked only after the setting is restored, because a
            // failing ASSERT returns from the test at once and would leave the context switched.
            const HRESULT hr = x->addAndSubtractMultiplied(p.get(), r.get(), q.get(), 0.9f, &scalar);
            clDefaultContext()->useTwoTargets(twoTargets);
            ASSERT_EQ(hr, S_OK);
            // The draw count tells which path really ran; the values alone cannot, as both paths
            // must give the same ones.
            EXPECT_EQ(device->counters().draws - draws, fused ? 1u : 2u);
            EXPECT_EQ(dataOf(*x), dataOf(*xExpected));
            EXPECT_EQ(dataOf(*r), dataOf(*rExpected));
        }
    }
}

TEST_F(VectorTest, BothUpdatesRefuseAliasesAndAFailedPassChangesNeither) {
    const int w = 8, h = 4;
    clFloat scalar(device);
    EXPECT_EQ(scalar.setValue(2.0f), S_OK);
    clVector1 x(device, w, h, false), p(device, w, h, false), r(device, w, h, false),
        q(device, w, h, false);
    // Plain textures, which no pass can write: the first or the second
    // target cannot be bound.
    clVector1 xPlain(device, w, h, true), rPlain(device, w, h, true);
    const std::vector<float> xs = randomValues(w * h, 31), rs = randomValues(w * h, 32);
    for (clVector1* v : {&x, &xPlain}) EXPECT_EQ(v->setData(xs.data()), S_OK);
    for (clVector1* v : {&r, &rPlain}) EXPECT_EQ(v->setData(rs.data()), S_OK);
    EXPECT_EQ(p.setData(randomValues(w * h, 33).data()), S_OK);
    EXPECT_EQ(q.setData(randomValues(w * h, 34).data()), S_OK);
    // first and second are the vectors whose textures must survive the call, not always its
    // arguments: in the alias cases the call may name x or r in several places while the pair to
    // check stays x and r.
    struct Case {
        const char* what;
        clVector1 *first, *second;
        std::function<HRESULT()> operation;
    } cases[] = {
        // Each alias would read a vector that the same pass writes.
        {"second is this", &x, &r, [&] { return x.addAndSubtractMultiplied(&p, &x, &q, 1, &scalar); }},
        {"other is second", &x, &r, [&] { return x.addAndSubtractMultiplied(&r, &r, &q, 1, &scalar); }},
        {"secondOther is this", &x, &r, [&] { return x.addAndSubtractMultiplied(&p, &r, &x, 1, &scalar); }},
        {"the first cannot be written", &xPlain, &r,
         [&] { return xPlain.addAndSubtractMultiplied(&p, &r, &q, 1, &scalar); }},
        {"the second cannot be written", &x, &rPlain,
         [&] { return x.addAndSubtractMultiplied(&p, &rPlain, &q, 1, &scalar); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9 *firstTexture = c.first->texture, *secondTexture = c.second->texture;
        // A failing pass may already have taken fresh targets from the pool, so the count is taken
        // before the call and must be the same after it.
        const int inUse = clPool->entriesInUse();
        EXPECT_TRUE(FAILED(c.operation()));
        EXPECT_EQ(c.first->texture, firstTexture);
        EXPECT_EQ(c.second->texture, secondTexture);
        EXPECT_EQ(clPool->entriesInUse(), inUse) << "the fresh targets went back";
        // (Plain textures cannot be read back; their textures are checked above.)
        EXPECT_EQ(dataOf(x), xs);
        EXPECT_EQ(dataOf(r), rs);
        IDirect3DSurface9* extra = nullptr;
        // A target left bound at index 1 would stay attached during later draws that expect a
        // single target.
        EXPECT_EQ(device->GetRenderTarget(1, &extra), D3DERR_NOTFOUND) << "target 1 is unbound";
    }
}

// A vector that shares another's texture reads its values without a pass,
// and whichever of the two is written next, by a pass or straight into its
// texture, takes a texture of its own: the other keeps the shared values.
TEST_F(VectorTest, ASharedTextureKeepsItsValuesForTheOneNotWritten) {
    // The ways of changing a vector that must first detach it from a shared texture. The third
    // vector supplies new values to setData and assign; the other two ignore it.
    struct Write {
        const char* name;
        std::function<HRESULT(clVector&, clVector&)> run;  // (target, a third vector)
    } writes[] = {
        {"a pass", [](clVector& v, clVector&) { return v.multiplyScalar(2.0f); }},
        {"clear", [](clVector& v, clVector&) { return v.clear(); }},
        {"setData", [](clVector& v, clVector& third) {
             return v.setData(dataOf(third).data());
         }},
        {"assign", [](clVector& v, clVector& third) { return v.assign(&third); }},
    };
    for (bool fourComponents : {false, true})
        for (bool writeTheSharer : {false, true})
            for (const Write& write : writes) {
                SCOPED_TRACE(std::string(fourComponents ? "four" : "one") + " component(s), " +
                             write.name + (writeTheSharer ? " into the sharer" : " into the source"));
                // Makes a vector of the layout under test: 60 elements in four components or 91 in
                // one.
                auto make = [&] {
                    return std::unique_ptr<clVector>(
                        fourComponents ? (clVector*)new clVector4(device, 10, 6, false)
                                       : (clVector*)new clVector1(device, 13, 7, false));
                };
                std::unique_ptr<clVector> source = make(), sharer = make(), third = make(),
                                          expected = make();
                const size_t n = (size_t)source->getSize();
                const std::vector<float> values = randomValues(n, 31);
                ASSERT_EQ(source->setData(values.data()), S_OK);
                ASSERT_EQ(sharer->setData(randomValues(n, 32).data()), S_OK);
                ASSERT_EQ(third->setData(randomValues(n, 33).data()), S_OK);
                // Gets the same start values and the same write but shares with nobody, so it
                // shows what the written vector should hold afterwards.
                ASSERT_EQ(expected->setData(values.data()), S_OK);
                ASSERT_EQ(write.run(*expected, *third), S_OK);

                clTexturePool& pool = clDefaultContext()->pool();
                // Counted while all the vectors hold textures of their own, as the base for both
                // checks: one fewer while two share, and back to this number once the write has
                // separated them.
                const int inUse = pool.entriesInUse();
                const uint64_t draws = device->counters().draws;
                ASSERT_EQ(sharer->share(source.get()), S_OK);
                // Sharing must not draw: it costs no pass, and any copying is put off until one of
                // the two is written.
                EXPECT_EQ(device->counters().draws, draws);
                EXPECT_EQ(pool.entriesInUse(), inUse - 1) << "the sharer's own texture is free";
                EXPECT_EQ(dataOf(*sharer), values);

                // Either side may be the one to move away, since the source has no special claim
                // to the texture it lent.
                clVector& written = writeTheSharer ? *sharer : *source;
                clVector& kept = writeTheSharer ? *source : *sharer;
                ASSERT_EQ(write.run(written, *third), S_OK);
                EXPECT_EQ(dataOf(written), dataOf(*expected));
                EXPECT_EQ(dataOf(kept), values);
                EXPECT_NE(written.texture, kept.texture);
                EXPECT_EQ(pool.entriesInUse(), inUse);
            }
    // A vector cannot share with itself, with one of another size (4 x 4 against 4 x 2) or with a
    // null pointer.
    clVector1 a(device, 4, 4, false), b(device, 4, 4, false), other(device, 4, 2, false);
    EXPECT_EQ(a.share(&a), D3DERR_INVALIDCALL);
    EXPECT_EQ(a.share(&other), D3DERR_INVALIDCALL);
    EXPECT_EQ(a.share(nullptr), D3DERR_INVALIDCALL);
    // The values outlive the vector they came from.
    std::vector<float> values = randomValues(16, 34);
    {
        // Destroyed at the end of the block while b still reads its texture, so the pool entry may
        // not become free until b lets go as well.
        clVector1 source(device, 4, 4, false);
        ASSERT_EQ(source.setData(values.data()), S_OK);
        ASSERT_EQ(b.share(&source), S_OK);
    }
    // Has the same size and takes other values: had the shared texture gone back to the pool too
    // early, this vector could receive it and overwrite what b reads.
    clVector1 fresh(device, 4, 4, false);
    ASSERT_EQ(fresh.setData(randomValues(16, 35).data()), S_OK);
    EXPECT_EQ(dataOf(b), values);
}

// Element i of the result is factor * d[i] * x[i + shift], or zero where i + shift falls outside
// the vector. With shift 7, element 3 is 2 * 1 * 11 = 22, plus its start value 6 when
// accumulating; element 13 would need x[20] and gets no product.
TEST_F(VectorTest, DiagonalProductsShiftInRowMajorOrder) {
    // Exact: products and sums of small integers.
    const int w = 5, h = 4, n = w * h;
    std::vector<float> d(n), x(n), start(n);
    for (int i = 0; i < n; ++i) d[i] = (float)(i % 3 + 1), x[i] = (float)(i + 1), start[i] = (float)(2 * i);
    // Shifts of whole rows, of a remainder that carries into the next or
    // previous row, of both, and of the whole vector and beyond.
    for (int shift : {-w, -1, 0, 1, w, 7, -8, 2 * w + 3, n, -n - 3})
        for (bool accumulate : {false, true}) {
            SCOPED_TRACE("shift " + std::to_string(shift) + (accumulate ? " accumulating" : ""));
            // The diagonal is a plain texture, which works because the product only reads it; out
            // has to be a render target.
            clVector1 diagonal(device, w, h, true), input(device, w, h, false), out(device, w, h, false);
            EXPECT_EQ(diagonal.setData(d.data()), S_OK);
            EXPECT_EQ(input.setData(x.data()), S_OK);
            // Filled in both modes: accumulating has to add to these values, and the plain product
            // has to replace them even where its own result is zero.
            EXPECT_EQ(out.setData(start.data()), S_OK);
            const float factor = shift == 0 ? 1.0f : 2.0f;  // the unshifted pass has no factor
            uint64_t draws = device->counters().draws;
            HRESULT hr = accumulate ? diagonal.multiplyDiagonalAdd(&input, &out, factor, shift)
                                    : diagonal.multiplyDiagonal(&input, &out, factor, shift);
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(device->counters().draws - draws, 1u) << "exactly one pass";
            std::vector<float> got = dataOf(out);
            for (int i = 0; i < n; ++i) {
                // The index runs on across row ends and does not wrap within a row: with w = 5 and
                // shift 1, element 4 at the end of row 0 reads x[5], the first of row 1.
                int j = i + shift;
                double product = j >= 0 && j < n ? (double)factor * d[i] * x[j] : 0.0;
                ASSERT_EQ(got[i], (accumulate ? start[i] : 0.0) + product) << "element " << i;
            }
        }
}

// Consecutive elements are the four channels of one texel, then those of the next. Shift -4
// therefore moves by a whole texel, while -1 and 3 must mix channels of two texels: with shift 3,
// element 1 is d[1] * x[4] = 2 * 5 = 10, read from the next texel's first channel.
TEST_F(VectorTest, FourComponentDiagonalShiftsInElementOrder) {
    const int w = 4, h = 4, n = w * h;  // texture 2 x 2, 16 values
    std::vector<float> d(n), x(n);
    for (int i = 0; i < n; ++i) d[i] = (float)(i % 2 + 1), x[i] = (float)(i + 1);
    for (int shift : {-4, -1, 0, 3}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        clVector4 diagonal(device, w, h, true), input(device, w, h, false), out(device, w, h, false);
        EXPECT_EQ(diagonal.setData(d.data()), S_OK);
        EXPECT_EQ(input.setData(x.data()), S_OK);
        EXPECT_EQ(out.clear(), S_OK);
        // The main diagonal has a method of its own, without a shift; the other shifts go through
        // multiplyDiagonal.
        ASSERT_EQ(shift == 0 ? diagonal.multiplyMainDiagonal(&input, &out, 1.0f)
                             : diagonal.multiplyDiagonal(&input, &out, 1.0f, shift, 1),
                  S_OK);
        std::vector<float> got = dataOf(out);
        for (int i = 0; i < n; ++i) {
            int j = i + shift;
            ASSERT_EQ(got[i], j >= 0 && j < n ? d[i] * x[j] : 0.0f) << "element " << i;
        }
    }
}

TEST_F(VectorTest, PackThenUnpackRestoresTheValues) {
    const int w = 6, h = 4;
    std::vector<float> values = randomValues(w * h, 9);
    clVector1 source(device, w, h, false), restored(device, w, h, false);
    clVector4 packed(device, w, h, false);
    EXPECT_EQ(source.setData(values.data()), S_OK);
    ASSERT_EQ(packed.packFrom(&source), S_OK);
    // Texel (X, Y) holds the 2 x 2 block at (2X, 2Y): red, green, blue, alpha.
    std::vector<float> texels = dataOf(packed);
    // Index 4 * 1 is the red channel of texel (1, 0), whose block starts at column 2 of row 0, so
    // it holds values[2]. Its alpha is the block's lower right element, row 1 and column 3, or
    // values[9].
    EXPECT_EQ(texels[4 * 1 + 0], values[0 * w + 2]);
    EXPECT_EQ(texels[4 * 1 + 3], values[1 * w + 3]);
    ASSERT_EQ(packed.unpackTo(&restored), S_OK);
    // Packing and unpacking only move values and do no arithmetic, so the round trip must be
    // exact.
    EXPECT_EQ(dataOf(restored), values);
}

TEST_F(VectorTest, TextDumps) {
    clVector1 v(device, 2, 2, false);
    const float values[] = {1, 2, 3, 4};
    EXPECT_EQ(v.setData(values), S_OK);
    // An argument of 0 sets no limit. A tab and a space separate the elements of a row, and a
    // newline replaces them after the last one.
    EXPECT_EQ(textOf(v.toString(0)), L"1.00000\t 2.00000\n3.00000\t 4.00000\n");
    // Stops after three elements; the third is not at the end of its row, so the text ends in a
    // separator and not in a newline.
    EXPECT_EQ(textOf(v.toString(3)), L"1.00000\t 2.00000\n3.00000\t ");
    const float sparse[] = {0, 0.5f, 0, -2};
    EXPECT_EQ(v.setData(sparse), S_OK);
    // Entries carry their index in the whole vector, counted from 0 in row-major order, and there
    // are no line breaks between rows.
    EXPECT_EQ(textOf(v.toStringNonZero(0)), L"1:0.50000\t 3:-2.00000\t ");
    const float three[] = {1e-05f, 7, 8, 9};  // 1e-05 itself is left out
    EXPECT_EQ(v.setData(three), S_OK);
    EXPECT_EQ(textOf(v.toStringNonZero(1)), L"1:7.00000\t 2:8.00000\t ");
    // Large values need more than 20 characters each; the text grows.
    const float large[] = {3e30f, -3e30f, 1, 2};
    EXPECT_EQ(v.setData(large), S_OK);
    std::wstring text = textOf(v.toString(0));
    // These digits are the exact value of the float nearest to 3e30. With 31 digits, the point and
    // five decimals, the number takes 37 characters, or 38 with the minus sign.
    EXPECT_EQ(text, L"2999999894026671207801419726848.00000\t -2999999894026671207801419726848.00000\n"
                    L"1.00000\t 2.00000\n");
}

TEST_F(VectorTest, BothLayoutsShareTheContextsEffectWhichOutlivesThem) {
    auto first = std::make_unique<clVector1>(device, 4, 4, false);
    // Kept past the life of the vector it came from, as an address to compare with the effect of
    // later vectors.
    ID3DXEffect* loaded = first->effectHandles().effect;
    ASSERT_NE(loaded, nullptr);
    auto second = std::make_unique<clVector4>(device, 4, 4, false);
    EXPECT_EQ(second->effectHandles().effect, loaded);
    first.reset();
    second.reset();
    // Counted after both vectors are gone. The next one has the size of the first, so it can take
    // that texture back from the pool, and a higher count would mean that something was created
    // anew.
    const int live = device->liveObjectCount();
    clVector1 again(device, 4, 4, false);
    EXPECT_EQ(again.effectHandles().effect, loaded);
    EXPECT_EQ(device->liveObjectCount(), live) << "loaded again";
    // A default-constructed vector that never got storage gives nothing back.
    const int inUse = clPool->entriesInUse();
    { clVector1 empty; }
    EXPECT_EQ(clPool->entriesInUse(), inUse);
}

TEST_F(VectorTest, APlainTextureVectorRefusesWritesAndReadBackButCanBeRead) {
    const int w = 4, h = 4;
    std::vector<float> values = randomValues(w * h, 5);
    clVector1 fixed(device, w, h, true), target(device, w, h, false);
    EXPECT_EQ(fixed.usage, 0u);
    ASSERT_EQ(fixed.setData(values.data()), S_OK);
    EXPECT_EQ(target.setData(values.data()), S_OK);
    // Filled with a marker value, so that a failed read-back which still touched the caller's
    // buffer would show.
    std::vector<float> out(w * h, 123.0f);
    uint64_t draws = device->counters().draws;
    EXPECT_EQ(fixed.getData(out.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(out, std::vector<float>(w * h, 123.0f)) << "nothing is written on failure";
    EXPECT_EQ(fixed.clear(), D3DERR_INVALIDCALL);
    EXPECT_EQ(fixed.assign(&target), D3DERR_INVALIDCALL);
    EXPECT_EQ(fixed.multiplyScalar(2), D3DERR_INVALIDCALL);
    // Here the operands are fine and only the destination is plain, so the refusal must look at
    // the destination and not just at this.
    EXPECT_EQ(target.addScaled(&target, &fixed, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->counters().draws, draws) << "no pass ran into some other target";
    // A failed dump still returns an allocated, empty string, which the caller has to free like
    // any other.
    wchar_t* text = fixed.toString(0);
    EXPECT_STREQ(text, L"");
    delete[] text;
    // Passes can still read it.
    ASSERT_EQ(fixed.addScaled(&target, &target, 1, 0), S_OK);
    EXPECT_EQ(dataOf(target), values);
    double sum = 0;
    for (float v : values) sum += v;
    EXPECT_NEAR(fixed.sumValue(), sum, 1e-4);
}

// A pass that cannot run (a pass number the technique lacks, no technique) is
// an error, and the destination keeps its texture and its values.
TEST_F(VectorTest, APassThatCannotRunFailsAndLeavesTheDestinationAsItWas) {
    const int w = 4, h = 4;
    const std::vector<float> before = randomValues(w * h, 3), other = randomValues(w * h, 4);
    clVector1 dst(device, w, h, false), source(device, w, h, false);
    // A clVector4 of 4 x 4 elements holds 16 floats in 2 x 2 texels, as many as the clVector1 of
    // that size, so the same value arrays fill both layouts.
    clVector4 diagonal(device, w, h, false), input(device, w, h, false), dst4(device, w, h, false);
    EXPECT_EQ(dst.setData(before.data()), S_OK);
    EXPECT_EQ(dst4.setData(before.data()), S_OK);
    EXPECT_EQ(source.setData(other.data()), S_OK);
    EXPECT_EQ(diagonal.setData(other.data()), S_OK);
    EXPECT_EQ(input.setData(other.data()), S_OK);
    struct Case {
        const char* what;
        // The vector that must come through unchanged; in the last case it is an argument of the
        // call and not the object the method is called on.
        clVector* destination;
        std::function<HRESULT()> operation;
    } cases[] = {
        {"a pass the technique lacks", &dst,
         [&] { return dst.writePass(dst.effectHandles().tMultiplyScal, 9); }},
        {"no technique", &dst, [&] { return dst.writePass(nullptr, 0); }},
        {"a caller's pass the diagonal technique lacks", &dst4,
         [&] { return diagonal.multiplyDiagonalAdd(&input, &dst4, 1.0f, 1, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* texture = c.destination->texture;
        const int inUse = clPool->entriesInUse();
        EXPECT_TRUE(FAILED(c.operation()));
        // The old texture is still in place because the result of a pass goes to a scratch target
        // first, which the destination takes over only on success.
        EXPECT_EQ(c.destination->texture, texture);
        EXPECT_EQ(clPool->entriesInUse(), inUse) << "the scratch target went back";
        EXPECT_EQ(dataOf(*c.destination), before);
    }
    // The same vectors still compute once the pass exists.
    ASSERT_EQ(source.addScaled(&source, &dst, 1.0f, 1.0f), S_OK);
    // Adding a float to itself only raises its exponent, so the doubled value is exact and needs
    // no tolerance.
    EXPECT_EQ(dataOf(dst)[5], 2.0f * other[5]);
}
