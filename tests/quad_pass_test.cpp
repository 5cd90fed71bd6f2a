// The screen-quad pass: exact values into a float target, texel centres and
// orientation (row 0 at the top).
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/library_names.h"
#include "gpu_core/cl_library.h"
#include "headless_fixture.h"

namespace {

// vsQuad hands the position on untransformed, so the quad has to arrive in clip space. psCopy
// spreads one scaled red value over all four channels, of which a one-channel float target keeps
// the first; psCoordinate writes the interpolated coordinate itself, so a target shows where each
// texel was sampled.
const char* kEffect = R"(
uniform float fValue;
uniform sampler2D tSource;

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }
vec4 psCopy(vec2 uv) { return vec4(fValue * texture(tSource, uv).r); }
vec4 psCoordinate(vec2 uv) { return vec4(uv, 0.0, 0.0); }

technique tCopy { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psCopy(); } }
technique tCoordinate { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psCoordinate(); } }
)";

// Replaces PS_PROFILE in the effect's compile statements; the null pair ends the list.
const D3DXMACRO kMacros[] = {{"PS_PROFILE", "ps_2_a"}, {nullptr, nullptr}};

class QuadPassTest : public HeadlessDeviceTest {
protected:
    void SetUp() override {
        HeadlessDeviceTest::SetUp();
        ASSERT_EQ(clInitDevice(device), S_OK);
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXCreateEffect(device, kEffect, std::strlen(kEffect), "quad.fx", kMacros,
                                   nullptr, 0, nullptr, &effect, &errors),
                  S_OK)
            << (errors ? (const char*)errors->GetBufferPointer() : "");
        if (errors) errors->Release();
        // GetRenderTarget adds a reference, which TearDown gives back. The tests bind this surface
        // again once they have drawn into a pool entry.
        device->GetRenderTarget(0, &backBuffer);
    }
    // Runs even when an assertion in SetUp failed, hence the null checks. The effect and the
    // surface go before the library and the device they were made on.
    void TearDown() override {
        if (backBuffer) backBuffer->Release();
        if (effect) effect->Release();
        clReleaseDevice();
        HeadlessDeviceTest::TearDown();
    }

    // Reads a float target back through a staging entry of the pool.
    std::vector<float> readBack(IDirect3DSurface9* target, clTextureKey key) {
        IDirect3DTexture9* staging;
        IDirect3DSurface9* stagingSurface;
        int index = clPool->getStaging(key, &staging, &stagingSurface);
        EXPECT_EQ(device->GetRenderTargetData(target, stagingSurface), S_OK);
        D3DLOCKED_RECT locked;
        staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        // Counts floats, not texels: 13 x 7 in R32F gives 13 * 7 * 4 / 4 = 91, 4 x 3 in
        // A32B32G32R32F gives 4 * 3 * 16 / 4 = 48.
        size_t floats = (size_t)key.width * key.height * formatTexelBytes(key.format) / 4;
        std::vector<float> values((float*)locked.pBits, (float*)locked.pBits + floats);
        staging->UnlockRect(0);
        // The values are already copied out, so the entry can go back to the pool.
        clPool->releaseStaging(index);
        return values;
    }

    ID3DXEffect* effect = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
};

}  // namespace

TEST_F(QuadPassTest, CopiesEveryTexelBitForBit) {
    const int w = 13, h = 7;
    clTextureKey key{w, h, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
    std::vector<float> values(w * h);
    // Exponents run from -20 to 19 and every third value is negative: i = 0 gives -2^-20, i = 41
    // gives 1.05617 * 2^-19. Lost precision, range or sign would therefore show.
    for (int i = 0; i < w * h; ++i) values[i] = std::ldexp(1.0f + i * 0.00137f, i % 40 - 20) * (i % 3 ? 1 : -1);
    IDirect3DTexture9 *source, *staging, *target;
    IDirect3DSurface9 *sourceSurface, *stagingSurface, *targetSurface;
    int sourceIndex = clPool->get(key, &source, &sourceSurface);
    int targetIndex = clPool->get(key, &target, &targetSurface);
    int stagingIndex = clPool->getStaging(key, &staging, &stagingSurface);
    D3DLOCKED_RECT locked;
    staging->LockRect(0, &locked, nullptr, 0);
    std::memcpy(locked.pBits, values.data(), values.size() * 4);
    staging->UnlockRect(0);
    device->UpdateSurface(stagingSurface, nullptr, sourceSurface, nullptr);
    clPool->releaseStaging(stagingIndex);

    device->SetRenderTarget(0, targetSurface);
    effect->SetTechnique(effect->GetTechniqueByName("tCopy"));
    // A factor of one leaves each product exact, which the bitwise comparison below depends on.
    effect->SetFloat(effect->GetParameterByName(nullptr, "fValue"), 1.0f);
    effect->SetTexture(effect->GetParameterByName(nullptr, "tSource"), source);
    ASSERT_EQ(clDrawQuadPass(effect, 0), S_OK);
    // Unbinds the pool's surface before it is read back and released.
    device->SetRenderTarget(0, backBuffer);
    std::vector<float> copied = readBack(targetSurface, key);
    EXPECT_EQ(std::memcmp(copied.data(), values.data(), values.size() * 4), 0);
    // The effect holds a reference to the texture it was given; clearing the parameter drops it
    // before the entry returns to the pool.
    effect->SetTexture(effect->GetParameterByName(nullptr, "tSource"), nullptr);
    clPool->release(sourceIndex);
    clPool->release(targetIndex);
}

TEST_F(QuadPassTest, TexelCentresAndRowZeroAtTheTop) {
    const int w = 4, h = 3;
    // Four channels, because both coordinates have to be stored; unequal sides expose a swap of
    // width and height.
    clTextureKey key{w, h, D3DFMT_A32B32G32R32F, D3DUSAGE_RENDERTARGET};
    IDirect3DTexture9* target;
    IDirect3DSurface9* surface;
    int index = clPool->get(key, &target, &surface);
    device->SetRenderTarget(0, surface);
    effect->SetTechnique("tCoordinate");
    ASSERT_EQ(clDrawQuadPass(effect, 0), S_OK);
    device->SetRenderTarget(0, backBuffer);
    std::vector<float> texels = readBack(surface, key);
    // Interpolated coordinates: within a few float steps of the exact centres.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four floats a texel, row by row: x = 1, y = 2 starts at (2 * 4 + 1) * 4 = 36 and
            // expects 1.5 / 4 = 0.375 and 2.5 / 3 = 0.8333. An upside-down image would put 0.8333
            // in row 0, where 0.1667 is expected.
            const float* t = &texels[(y * w + x) * 4];
            EXPECT_NEAR(t[0], (x + 0.5) / w, 1e-6) << "texel " << x << "," << y;
            EXPECT_NEAR(t[1], (y + 0.5) / h, 1e-6) << "texel " << x << "," << y;
        }
    clPool->release(index);
}

TEST_F(QuadPassTest, FailsCleanlyOnAPassTheTechniqueLacks) {
    effect->SetTechnique("tCopy");
    // tCopy has pass 0 alone, so index 3 is out of range.
    EXPECT_TRUE(FAILED(clDrawQuadPass(effect, 3)));
    // The effect is usable again afterwards: Begin was closed.
    EXPECT_EQ(clDrawQuadPass(effect, 0), S_OK);
}
