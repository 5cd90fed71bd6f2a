// GPU scalars: every operation against the CPU, values and text, the shared
// effect's lifetime, reuse of pool entries, and scalars whose texture the
// device refused or whose staging texture cannot be locked.
#include <dlfcn.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "framework/library_names.h"
#include "gpu_core/cl_float.h"
#include "library_fixture.h"
#include "platform/d3d9/gl.h"

// ---- a GL driver that can refuse texture storage, as when video memory runs
// out. The test executable's definition takes the place of the driver's entry
// point for the device code linked into it; while `refuseTextureStorage` is
// set, the real call is made with an invalid height, so GL itself records the
// error that the device checks for.
namespace {
bool refuseTextureStorage = false;
}

extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void* pixels) {
    using Entry = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                           const void*);
    static const Entry driver = (Entry)dlsym(RTLD_NEXT, "glTexImage2D");
    driver(target, level, internalFormat, width, refuseTextureStorage ? -1 : height, border,
           format, type, pixels);
}

namespace {

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Distance in representable floats (the bit patterns ordered as integers).
int64_t floatSteps(float a, float b) {
    auto ordered = [](float f) {
        int64_t u = bitsOf(f);
        return u & 0x80000000u ? -(u & 0x7fffffff) : u;
    };
    int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

class ScalarTest : public LibraryTest {
protected:
    std::unique_ptr<clFloat> scalar(float value) {
        auto s = std::make_unique<clFloat>(device);
        EXPECT_EQ(s->setValue(value), S_OK);
        return s;
    }
};

}  // namespace

// The operands have at most 14 significant bits and the weights at most 3, so
// every weight·operand product is exact in float and each pass rounds once
// (multiplyOverScalar divides by -4, whose reciprocal is exact). The expected
// value is computed in double and rounded to float: a correctly rounding GPU
// matches it exactly; one float step allows for a rounding that is faithful
// but not to nearest, which GLSL permits (division in particular).
TEST_F(ScalarTest, EveryOperationMatchesTheCpuWithinOneFloatStep) {
    const float va = 12345.0f / 4096, vb = -5741.0f / 8192, vd = 99.0f;
    const float x = 0.75f, y = -1.25f, s = 0.1f;
    const double A = va, B = vb;
    const double inv3 = 1.0f / 3.0f, invMinus4 = -0.25;
    enum Where { kDst, kA, kB };
    using Op = std::function<HRESULT(clFloat&, clFloat&, clFloat&)>;
    struct Case {
        const char* name;
        Op op;
        Where where;
        double expected;
    } cases[] = {
        {"addScalar(s, dst)", [&](clFloat& a, clFloat&, clFloat& d) { return a.addScalar(s, &d); }, kDst, A + (double)s},
        {"add(B, dst, x, y)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.add(&b, &d, x, y); }, kDst, x * A + y * B},
        {"addScalar(s)", [&](clFloat& a, clFloat&, clFloat&) { return a.addScalar(s); }, kA, A + (double)s},
        {"add(B, x, y)", [&](clFloat& a, clFloat& b, clFloat&) { return a.add(&b, x, y); }, kA, x * A + y * B},
        {"add(B, this, x, y)", [&](clFloat& a, clFloat& b, clFloat&) { return a.add(&b, &a, x, y); }, kA, x * A + y * B},
        {"add(B, B, x, y)", [&](clFloat& a, clFloat& b, clFloat&) { return a.add(&b, &b, x, y); }, kB, x * A + y * B},
        {"multiplyScalar(s, dst)", [&](clFloat& a, clFloat&, clFloat& d) { return a.multiplyScalar(s, &d); }, kDst, (double)s * A},
        {"multiply(B, dst, x)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.multiply(&b, &d, x); }, kDst, x * A * B},
        {"multiplyScalar(s)", [&](clFloat& a, clFloat&, clFloat&) { return a.multiplyScalar(s); }, kA, (double)s * A},
        {"multiply(B, x)", [&](clFloat& a, clFloat& b, clFloat&) { return a.multiply(&b, x); }, kA, x * A * B},
        {"subtractScaledFrom(x, B)", [&](clFloat& a, clFloat& b, clFloat&) { return a.subtractScaledFrom(x, &b); }, kA, B - x * A},
        {"subtract(B, dst, x, y)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.subtract(&b, &d, x, y); }, kDst, x * A - y * B},
        {"subtractScalar(s)", [&](clFloat& a, clFloat&, clFloat&) { return a.subtractScalar(s); }, kA, A - (double)s},
        {"subtract(B, x, y)", [&](clFloat& a, clFloat& b, clFloat&) { return a.subtract(&b, x, y); }, kA, x * A - y * B},
        {"multiplyOverScalar(-4, B)", [&](clFloat& a, clFloat& b, clFloat&) { return a.multiplyOverScalar(-4.0f, &b); }, kA, invMinus4 * A * B},
        {"divide(B, dst, x, y)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.divide(&b, &d, x, y); }, kDst, x * A / (y * B)},
        {"divide(B, dst, 1, 1)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.divide(&b, &d, 1, 1); }, kDst, A / B},
        {"divideScalar(3)", [&](clFloat& a, clFloat&, clFloat&) { return a.divideScalar(3.0f); }, kA, inv3 * A},
        {"divide(B, x, y)", [&](clFloat& a, clFloat& b, clFloat&) { return a.divide(&b, x, y); }, kA, x * A / (y * B)},
        {"invert(dst, x, y)", [&](clFloat& a, clFloat&, clFloat& d) { return a.invert(&d, x, y); }, kDst, y / (x * A)},
        {"invert(1, 1)", [&](clFloat& a, clFloat&, clFloat&) { return a.invert(1, 1); }, kA, 1 / A},
        {"invert(x, y)", [&](clFloat& a, clFloat&, clFloat&) { return a.invert(x, y); }, kA, y / (x * A)},
        {"divideSafe(B, dst, x, y)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.divideSafe(&b, &d, x, y); }, kDst, x * A / (y * B)},
        {"divideSafe(B, dst, 1, 1)", [&](clFloat& a, clFloat& b, clFloat& d) { return a.divideSafe(&b, &d, 1, 1); }, kDst, A / B},
        {"divideSafe(B, B, 1, 1)", [&](clFloat& a, clFloat& b, clFloat&) { return a.divideSafe(&b, &b, 1, 1); }, kB, A / B},
    };
    auto a = scalar(va), b = scalar(vb), d = scalar(vd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(a->setValue(va), S_OK);
        ASSERT_EQ(b->setValue(vb), S_OK);
        ASSERT_EQ(d->setValue(vd), S_OK);
        ASSERT_EQ(c.op(*a, *b, *d), S_OK);
        clFloat* result = c.where == kDst ? d.get() : c.where == kA ? a.get() : b.get();
        float got = result->getValue();
        EXPECT_LE(floatSteps(got, (float)c.expected), 1) << got << " vs " << (float)c.expected;
        // The scalars that are not the destination keep their values.
        if (c.where != kA) {
            EXPECT_EQ(bitsOf(a->getValue()), bitsOf(va));
        }
        if (c.where != kB) {
            EXPECT_EQ(bitsOf(b->getValue()), bitsOf(vb));
        }
        if (c.where != kDst) {
            EXPECT_EQ(bitsOf(d->getValue()), bitsOf(vd));
        }
    }
}

TEST_F(ScalarTest, ValuesRoundTripBitForBitAndPrintWithG) {
    const float values[] = {0.5f, -0.0f, 3.14159274f, FLT_MAX, -FLT_MIN, FLT_TRUE_MIN,
                            INFINITY, 1e-30f, -123456.789f};
    auto v = scalar(0.0f);
    for (float f : values) {
        SCOPED_TRACE(f);
        ASSERT_EQ(v->setValue(f), S_OK);
        EXPECT_EQ(bitsOf(v->getValue()), bitsOf(f));
        float out = 0;
        EXPECT_EQ(v->readValue(&out), S_OK);
        EXPECT_EQ(bitsOf(out), bitsOf(f));
    }
    const struct {
        float value;
        const char* text;
    } texts[] = {{0.5f, "0.5"}, {-3.0f, "-3"}, {1e-5f, "1e-05"}, {-FLT_MIN, "-1.17549e-38"},
                 {123456789.0f, "1.23457e+08"}};
    for (const auto& t : texts) {
        EXPECT_EQ(v->setValue(t.value), S_OK);
        std::unique_ptr<char[]> text(v->toString());
        EXPECT_STREQ(text.get(), t.text);
    }
}

TEST_F(ScalarTest, DivideSafeGivesZeroWhenTheDivisorIsZero) {
    const struct {
        float a, b, x, y;
    } cases[] = {{0, 0, 1, 1}, {3, 0, 1, 1}, {-3, 0, 1, 1}, {3, -0.0f, 1, 1}, {3, 2, 1, 0}};
    auto a = scalar(0), b = scalar(0), d = scalar(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b) + " weights " +
                     std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(a->setValue(c.a), S_OK);
        EXPECT_EQ(b->setValue(c.b), S_OK);
        ASSERT_EQ(a->divideSafe(b.get(), d.get(), c.x, c.y), S_OK);
        EXPECT_EQ(d->getValue(), 0.0f);
        ASSERT_EQ(a->divideSafe(b.get(), b.get(), c.x, c.y), S_OK);  // into its own divisor
        EXPECT_EQ(b->getValue(), 0.0f);
    }
}

TEST_F(ScalarTest, TheScalarsOfAContextShareOneEffectThatOutlivesThem) {
    auto first = scalar(1), second = scalar(2);
    ID3DXEffect* effect = first->effectHandles().effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(second->effectHandles().effect, effect);
    first.reset();
    second.reset();
    // A new scalar finds it in the context, loads nothing and computes with it.
    const int live = device->liveObjectCount();
    uint64_t draws = device->counters().draws;
    auto again = scalar(20);
    EXPECT_EQ(again->effectHandles().effect, effect);
    EXPECT_EQ(device->liveObjectCount(), live);
    ASSERT_EQ(again->multiplyScalar(0.5f), S_OK);
    EXPECT_EQ(again->getValue(), 10.0f);
    EXPECT_EQ(device->counters().draws - draws, 1u);
}

TEST_F(ScalarTest, OperationsReuseThePoolAndCreateOrReadBackNothing) {
    auto a = scalar(0), b = scalar(1);
    ASSERT_EQ(a->add(b.get(), 1, 1), S_OK);  // the pool gets its scratch entry
    const size_t entries = clPool->renderTargets.size();
    const D3DDeviceCounters before = device->counters();
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
            case 0: EXPECT_EQ(a->addScalar(1.0f), S_OK); break;  // a: 1 + i/4 ... integers, exact
            case 1: EXPECT_EQ(b->add(a.get(), b.get(), 1, 0), S_OK); break;  // b: into itself
            case 2: EXPECT_EQ(a->multiply(b.get(), 1), S_OK); break;
            case 3: EXPECT_EQ(a->divideSafe(b.get(), a.get(), 1, 1), S_OK); break;
        }
    }
    const D3DDeviceCounters after = device->counters();
    EXPECT_EQ(after.textureCreations, before.textureCreations);
    EXPECT_EQ(after.readBacks, before.readBacks);
    EXPECT_EQ(after.uploads, before.uploads);
    EXPECT_EQ(after.draws - before.draws, (uint64_t)n);
    EXPECT_EQ(clPool->renderTargets.size(), entries);

    // Each scalar holds exactly its own entry, which stores the scalar's
    // texture, and every other entry is free; each texture is in one entry.
    std::set<IDirect3DTexture9*> held;
    for (size_t i = 0; i < clPool->renderTargets.size(); ++i) {
        const clPoolEntry& e = clPool->renderTargets[i];
        bool owned = (int)i == a->poolIndex || (int)i == b->poolIndex;
        EXPECT_EQ(e.inUse, owned) << "entry " << i;
        if (owned) {
            EXPECT_EQ(e.texture, (int)i == a->poolIndex ? a->texture : b->texture);
        }
        held.insert(e.texture);
    }
    EXPECT_EQ(held.size(), clPool->renderTargets.size()) << "a texture is held twice";
    EXPECT_EQ(held.count(nullptr), 0u);
    EXPECT_EQ(a->pendingIndex, -1);
    EXPECT_EQ(a->getValue(), 1.0f + n / 4);
    EXPECT_EQ(b->getValue(), 1.0f);
}

TEST_F(ScalarTest, AScalarWhoseTextureTheDeviceRefusedFailsEveryOperation) {
    auto good = scalar(2);  // holds the only 1 x 1 target: an operation needs a new one
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);

    refuseTextureStorage = true;
    clFloat bad(device);
    EXPECT_EQ(bad.texture, nullptr);
    EXPECT_EQ(bad.poolIndex, -1);
    EXPECT_EQ(bad.create(device), D3DERR_OUTOFVIDEOMEMORY) << "create reports the refusal";
    const uint64_t draws = device->counters().draws;
    using Op = std::function<HRESULT()>;
    const struct {
        const char* name;
        Op op;
    } cases[] = {
        {"operand", [&] { return bad.addScalar(1); }},
        {"other operand", [&] { return good->add(&bad, good.get(), 1, 1); }},
        {"destination", [&] { return good->multiplyScalar(3, &bad); }},
        {"invert", [&] { return bad.invert(1, 1); }},
        {"divideSafe", [&] { return good->divideSafe(&bad, good.get(), 1, 1); }},
        {"setValue", [&] { return bad.setValue(1); }},
        {"a fresh target the device refuses", [&] { return good->addScalar(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FAILED(c.op()));
        IDirect3DSurface9* bound = nullptr;
        device->GetRenderTarget(0, &bound);
        EXPECT_EQ(bound, backBuffer) << "a failed operation leaves no target bound";
        if (bound) bound->Release();
    }
    EXPECT_EQ(device->counters().draws, draws) << "nothing is drawn";
    float out = 5;
    EXPECT_TRUE(FAILED(bad.readValue(&out)));
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(bad.getValue(), 0.0f);
    std::unique_ptr<char[]> text(bad.toString());
    EXPECT_STREQ(text.get(), "0");
    refuseTextureStorage = false;

    EXPECT_EQ(good->getValue(), 2.0f) << "failed operations leave the value unchanged";
    ASSERT_EQ(bad.create(device), S_OK) << "a later create takes a texture";
    ASSERT_EQ(good->add(&bad, &bad, 1, 0), S_OK);
    EXPECT_EQ(bad.getValue(), 2.0f);
    if (backBuffer) backBuffer->Release();
}

TEST_F(ScalarTest, ALockedStagingTextureLeavesTheValueAlone) {
    auto v = scalar(2);  // the staging entry now exists and is free
    ASSERT_EQ(clPool->staging.size(), 1u);
    IDirect3DTexture9* staging = clPool->staging[0].texture;
    D3DLOCKED_RECT locked;
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), S_OK);  // left locked by someone
    EXPECT_TRUE(FAILED(v->setValue(5)));
    float out = 5;
    EXPECT_TRUE(FAILED(v->readValue(&out)));
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(v->getValue(), 0.0f);
    staging->UnlockRect(0);
    EXPECT_EQ(v->getValue(), 2.0f);
    EXPECT_FALSE(clPool->staging[0].inUse) << "the staging entry was given back";
}
