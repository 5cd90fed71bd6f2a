// Drawing with effect passes on the headless device: parameter values reach
// the shader exactly, samplers get their units and sampler states, the vertex
// stage flips y, Begin/End restore render states, and bad calls fail cleanly.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device_textures.h"
#include "effect_loading.h"
#include "headless_fixture.h"

namespace {

// The layout has to match the FVF in drawQuad(): three floats of position, then two of texture
// coordinate, with no padding, as sizeof is passed as the stride.
struct QuadVertex {
    float x, y, z, u, v;
};

// A quad from clip y = top down to clip y = bottom, full width, texture coordinates 0..1.
void drawQuad(IDirect3DDevice9* device, float top = 1.0f, float bottom = -1.0f) {
    // Strip order: top left, top right, bottom left, bottom right, so the two triangles share the
    // diagonal. v is 0 on the top edge and 1 on the bottom edge wherever those edges are placed.
    QuadVertex quad[] = {{-1, top, 0, 0, 0}, {1, top, 0, 1, 0}, {-1, bottom, 0, 0, 1}, {1, bottom, 0, 1, 1}};
    // A failing ASSERT leaves only this function. The calling test is marked as failed but runs
    // on.
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1), S_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), S_OK);
}

// Passes the position through with w = 1, so the corners given to drawQuad() are clip coordinates
// already. Pixel functions used with it must take exactly one vec2, to match its single output.
const std::string kQuad =
    "vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }\n";

// Writes one pass block around vsQuad, so the text that uses it must contain kQuad too. PS_PROFILE
// stays in the text as a macro name, which the tests define when they load the effect.
std::string pass(const char* name, const char* pixel, const char* states = "") {
    return std::string("  pass ") + name + " {\n    VertexShader = compile vs_2_0 vsQuad();\n" +
           "    PixelShader = compile PS_PROFILE " + pixel + "();\n    " + states + "\n  }\n";
}

// Copies the bits of the float, so a comparison is exact to the last bit and tells -0 from +0,
// which == on floats does not.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class EffectPassTest : public HeadlessDeviceTest {
protected:
    // Loads `text`, failing the test when it does not load cleanly.
    ID3DXEffect* load(const std::string& text, const D3DXMACRO* macros = nullptr) {
        LoadedEffect loaded = loadEffect(device, text, "pass.fx", macros);
        // These are EXPECTs because an ASSERT cannot be used in a function that returns a value.
        // The caller therefore checks the pointer for null, and then owns the reference and must
        // release it.
        EXPECT_EQ(loaded.result, S_OK) << loaded.messages;
        EXPECT_EQ(loaded.messages, "");
        return loaded.effect;
    }
    void renderTo(const Target& target) { ASSERT_EQ(device->SetRenderTarget(0, target.surface), S_OK); }
    // Binds the back buffer before releasing the target, because the device keeps a reference to
    // the surface it renders to and would otherwise hold the target past its release.
    void tearDownTarget(Target& target) {
        IDirect3DSurface9* backBuffer = nullptr;
        device->GetBackBuffer(0, 0, 0, &backBuffer);
        device->SetRenderTarget(0, backBuffer);
        // GetBackBuffer handed out a reference of its own, which must be given back once the
        // device has the surface.
        if (backBuffer) backBuffer->Release();
        target.release();
    }
};

}  // namespace

TEST_F(EffectPassTest, UniformFloatReachesTheTargetBitForBit) {
    const std::string text = "uniform float fValue;\n" + kQuad +
                             "vec4 psValue(vec2 uv) { return vec4(fValue * SCALE, 0.0, 0.0, 1.0); }\n"
                             "technique tValue {\n" + pass("P0", "psValue") + "}\n";
    // The pair of null pointers ends the list; without it the reader would run past the array.
    // SCALE appears in the pixel function, so this load also shows that macros reach the shader
    // code.
    D3DXMACRO macros[] = {{"SCALE", "2.0"}, {"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    const UINT w = 4, h = 3;
    Target target = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    renderTo(target);
    D3DXHANDLE value = effect->GetParameterByName(nullptr, "fValue");
    ASSERT_NE(value, nullptr);
    // Doubling is exact in float, so the CPU's double result rounds to the very same bits.
    const float values[] = {1.0f / 3.0f, -7.25e12f, 1.17549435e-38f, 0.1f, 123456.789f};
    // 1.17549435e-38 is the smallest normal float, and doubled it is still normal, so a GPU that
    // flushes denormals to zero gives the same result for it.
    for (float v : values) {
        SCOPED_TRACE(v);
        ASSERT_EQ(effect->SetFloat(value, v), S_OK);
        UINT passes = 0;
        // The value is set before Begin(), so BeginPass() carries it to the shader and no
        // CommitChanges() is needed.
        ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
        EXPECT_EQ(passes, 1u);
        ASSERT_EQ(effect->BeginPass(0), S_OK);
        drawQuad(device);
        EXPECT_EQ(effect->EndPass(), S_OK);
        EXPECT_EQ(effect->End(), S_OK);
        const float expected = (float)(2.0 * (double)v);
        for (float got : readBack(device, target, w, h, D3DFMT_R32F)) EXPECT_EQ(bits(got), bits(expected));
    }
    tearDownTarget(target);
    effect->Release();
}

TEST_F(EffectPassTest, VectorsMatrixAndIntFollowTheProgramsConventions) {
    const std::string text = "uniform vec4 vPoint;\nuniform mat4 mTransform;\nuniform vec2 vPair;\n"
                             "uniform vec3 vTriple;\nuniform int iCount;\n" + kQuad +
                             "vec4 psTransform(vec2 uv) {\n"
                             "  return vPoint * mTransform + vec4(vPair, float(iCount), vTriple.z);\n}\n"
                             "technique tTransform {\n" + pass("P0", "psTransform") + "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    D3DXMATRIX m;
    // Element (r, c) has the magnitude 4r + c + 1 and a sign that alternates like a chessboard:
    // (0,0) is 1, (0,1) is -2, (1,0) is -5. No two elements are alike, so a transposed matrix
    // gives different sums.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = (float)((r * 4 + c + 1) * ((r + c) % 2 ? -1 : 1));
    // The 99s fill components that must not reach the result: the last two of a vec2, the fourth
    // of a vec3, and the two of vTriple that the shader leaves unused.
    const D3DXVECTOR4 point = {1, -2, 3, -4}, pair = {5, 6, 99, 99}, triple = {99, 99, 7, 99};
    const int count = -3;
    // Names work where handles are expected.
    ASSERT_EQ(effect->SetVector("vPoint", &point), S_OK);
    ASSERT_EQ(effect->SetMatrix("mTransform", &m), S_OK);
    ASSERT_EQ(effect->SetVector("vPair", &pair), S_OK);
    ASSERT_EQ(effect->SetVector("vTriple", &triple), S_OK);
    ASSERT_EQ(effect->SetInt("iCount", count), S_OK);

    Target target = makeTexture(device, 2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT);
    renderTo(target);
    // The pass count is optional; null is accepted when the caller knows its passes.
    ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    drawQuad(device);
    effect->EndPass();
    effect->End();
    // v' = v · M, plus the other parameters; small integers, so float is exact (tolerance 0).
    const double v[4] = {point.x, point.y, point.z, point.w};
    // For component 0 the column is 1, -5, 9, -13, so the product with (1, -2, 3, -4) is 1 + 10 +
    // 27 + 52 = 90, and pair.x makes it 95.
    double expected[4];
    for (int c = 0; c < 4; ++c) {
        expected[c] = 0;
        for (int r = 0; r < 4; ++r) expected[c] += v[r] * m.m[r][c];
    }
    expected[0] += pair.x;
    expected[1] += pair.y;
    expected[2] += count;
    expected[3] += triple.z;
    std::vector<float> got = readBack(device, target, 2, 2, D3DFMT_A32B32G32R32F);
    // The shader does not use uv, so all four texels must hold the same vector.
    for (size_t texel = 0; texel < 4; ++texel)
        for (int c = 0; c < 4; ++c) EXPECT_EQ((double)got[texel * 4 + c], expected[c]) << "component " << c;
    tearDownTarget(target);
    effect->Release();
}

// A quad whose right edge lies four times deeper than its left: texCoord.x
// interpolated with perspective bends toward the near side; with the
// noperspective qualifier it grows evenly across the screen.
TEST_F(EffectPassTest, ANoperspectiveVaryingIsLinearOnTheScreen) {
    // w runs from 1 on the left to 4 on the right. Multiplying x, y and the depth by w cancels in
    // the perspective divide, so both passes cover the same pixels at depth 0.5 and only the
    // interpolation of uv differs.
    const std::string text =
        "vec4 vsDeep(vec3 position, vec2 texCoord, out vec2 uv) {\n"
        "  float w = 1.0 + 3.0 * texCoord.x; uv = texCoord; return vec4(position.xy * w, 0.5 * w, w); }\n"
        "vec4 vsDeepFlat(vec3 position, vec2 texCoord, noperspective out vec2 uv) {\n"
        "  float w = 1.0 + 3.0 * texCoord.x; uv = texCoord; return vec4(position.xy * w, 0.5 * w, w); }\n"
        "vec4 psU(vec2 uv) { return vec4(uv.x, 0.0, 0.0, 1.0); }\n"
        "vec4 psUFlat(noperspective vec2 uv) { return vec4(uv.x, 0.0, 0.0, 1.0); }\n"
        "technique tDeep {\n"
        "  pass P0 { VertexShader = compile vs_2_0 vsDeep(); PixelShader = compile ps_3_0 psU(); }\n"
        "  pass P1 { VertexShader = compile vs_2_0 vsDeepFlat(); PixelShader = compile ps_3_0 psUFlat(); }\n"
        "}\n";
    ID3DXEffect* effect = load(text);
    ASSERT_NE(effect, nullptr);
    const UINT w = 8;
    Target target = makeTexture(device, w, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    renderTo(target);
    std::vector<float> drawn[2];
    ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
    for (UINT p = 0; p < 2; ++p) {
        ASSERT_EQ(effect->BeginPass(p), S_OK);
        drawQuad(device);
        EXPECT_EQ(effect->EndPass(), S_OK);
        // Has to be read before the next pass, which draws over the same pixels. Reading is
        // possible here because the pass has ended, though Begin() is still open.
        drawn[p] = readBack(device, target, w, 1, D3DFMT_R32F);
    }
    EXPECT_EQ(effect->End(), S_OK);
    for (UINT x = 0; x < w; ++x) {
        // At the pixel's centre, a fraction f across: perspective gives
        // (f / 4) / ((1 - f) + f / 4); screen-linear f. Both in double; the
        // rasteriser's float interpolation is good to about 1e-6.
        const double f = (x + 0.5) / w, perspective = (f / 4) / ((1 - f) + f / 4);
        // For pixel 0, f is 0.0625 while the perspective value is about 0.0164, a gap thousands of
        // times the tolerance, so the two kinds of interpolation cannot pass for each other.
        EXPECT_NEAR(drawn[0][x], perspective, 1e-5) << "pixel " << x;
        EXPECT_NEAR(drawn[1][x], f, 1e-5) << "pixel " << x;
    }
    tearDownTarget(target);
    effect->Release();
}

TEST_F(EffectPassTest, CommitChangesUploadsInsideAPassAndTheTopIsRowZero) {
    const std::string text = "uniform float fValue;\n" + kQuad +
                             "vec4 psValue(vec2 uv) { return vec4(fValue); }\n"
                             "technique tValue {\n" + pass("P0", "psValue") + "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    const UINT w = 3, h = 4;
    Target target = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    renderTo(target);
    // A copy, taken once the target exists, so that creating the target is not charged to the
    // passes.
    const D3DDeviceCounters before = device->counters();
    effect->SetFloat("fValue", 1.5f);
    ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    drawQuad(device);
    // The pass is already open, so this new value needs the CommitChanges() below to reach the
    // next draw.
    effect->SetFloat("fValue", -2.5f);
    ASSERT_EQ(effect->CommitChanges(), S_OK);
    drawQuad(device, 1.0f, 0.0f);  // the upper half of clip space
    effect->EndPass();
    effect->End();
    // Passes create nothing and read nothing back.
    EXPECT_EQ(device->counters().textureCreations, before.textureCreations);
    // The counters are compared before readBack() is called below, since that call fetches data
    // from the target itself.
    EXPECT_EQ(device->counters().readBacks, before.readBacks);
    EXPECT_EQ(device->counters().draws, before.draws + 2);
    std::vector<float> got = readBack(device, target, w, h, D3DFMT_R32F);
    // With h = 4, rows 0 and 1 must hold -2.5 from the second draw and rows 2 and 3 the 1.5 from
    // the first. Without the flip of y the halves would change places.
    for (UINT row = 0; row < h; ++row)
        for (UINT column = 0; column < w; ++column)
            EXPECT_EQ(got[row * w + column], row < h / 2 ? -2.5f : 1.5f) << "row " << row;
    tearDownTarget(target);
    effect->Release();
}

TEST_F(EffectPassTest, SamplersUseTheirUnitsAndSamplerStates) {
    const std::string text = "uniform sampler2D tPoint;\nuniform sampler2D tLinear;\nuniform sampler2D tWrap;\n"
                             "uniform sampler2D tOther;\n"
                             "sampler_state tLinear { Filter = Linear; }\n"
                             "sampler_state tWrap { Filter = Linear; Address = Wrap; }\n" + kQuad +
                             "vec4 psSample(vec2 uv) {\n"
                             "  return vec4(texture(tPoint, uv).r, texture(tLinear, uv).r,\n"
                             "              texture(tWrap, uv).r, texture(tOther, uv).r);\n}\n"
                             "technique tSample {\n" + pass("P0", "psSample") + "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    const std::vector<float> texels = {0.0f, 1.0f};  // 2 × 1
    Target source = makeFilledTexture(device, 2, 1, texels);
    // Its value, 7, occurs nowhere in the other texture, so a sampler bound to the wrong unit is
    // seen at once.
    Target other = makeFilledTexture(device, 2, 1, {7.0f, 7.0f});
    // One texture serves three samplers with different states in a single draw, so filter and
    // addressing must follow the sampler and not be stored with the texture.
    for (const char* name : {"tPoint", "tLinear", "tWrap"}) ASSERT_EQ(effect->SetTexture(name, source.texture), S_OK);
    ASSERT_EQ(effect->SetTexture("tOther", other.texture), S_OK);
    // The effect holds its own references.
    source.release();
    other.release();

    const UINT w = 4;
    Target target = makeTexture(device, w, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT);
    renderTo(target);
    ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    drawQuad(device);
    effect->EndPass();
    effect->End();
    // Pixel i samples u = (i + 1/2) / 4; texel centres are at 1/4 and 3/4.
    auto texel = [&](long i, bool wrap) { return texels[wrap ? (i % 2 + 2) % 2 : std::min(std::max(i, 0L), 1L)]; };
    // x is measured from texel centre to texel centre. For u = 1/8, x is -0.25, so i = -1 and f =
    // 0.75. Clamped, both neighbours are texel 0 and the result is 0; wrapped, texel -1 is the
    // right one and the result is 0.25.
    auto linear = [&](double u, bool wrap) {
        double x = u * 2.0 - 0.5;
        // A plain cast would round -0.25 to 0 instead of -1 and choose the wrong pair of texels at
        // the left edge.
        long i = (long)std::floor(x);
        double f = x - i;
        return (1 - f) * texel(i, wrap) + f * texel(i + 1, wrap);
    };
    // GL lets filters compute their weights with 8 fractional bits.
    const double tolerance = 1.0 / 256.0;
    std::vector<float> got = readBack(device, target, w, 1, D3DFMT_A32B32G32R32F);
    for (UINT i = 0; i < w; ++i) {
        SCOPED_TRACE(i);
        double u = (i + 0.5) / w;
        // tPoint has no sampler_state and falls back to point sampling, so its result is one
        // unmixed texel and can be compared exactly: 0, 0, 1, 1 over the four pixels.
        EXPECT_EQ(got[i * 4 + 0], texel((long)std::floor(u * 2.0), false));
        EXPECT_NEAR(got[i * 4 + 1], linear(u, false), tolerance);
        EXPECT_NEAR(got[i * 4 + 2], linear(u, true), tolerance);
        EXPECT_EQ(got[i * 4 + 3], 7.0f);
    }
    tearDownTarget(target);
    effect->Release();  // releases the textures too; the fixture checks
}

// The value the pixel function returns goes to target 0 and its out parameter to target 1.
TEST_F(EffectPassTest, ASecondColourOutputWritesTheSecondTargetUntilItIsUnbound) {
    // Two vector updates of a solver step in one pass: x + alpha p to target 0,
    // r - alpha q to target 1.
    const std::string text = "uniform float fAlpha;\nuniform sampler2D tX, tP, tR, tQ;\n" + kQuad +
                             "vec4 psUpdate(vec2 uv, out vec4 residual) {\n"
                             "  residual = texture(tR, uv) - fAlpha * texture(tQ, uv);\n"
                             "  return texture(tX, uv) + fAlpha * texture(tP, uv);\n}\n"
                             "vec4 psScale(vec2 uv) { return fAlpha * texture(tX, uv); }\n"
                             "technique tUpdate {\n" + pass("P0", "psUpdate") + "}\n"
                             "technique tScale {\n" + pass("P0", "psScale") + "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    const UINT w = 5, h = 3, n = w * h;
    // Multiples of 1/8 times 0.75 and sums of them: every result is exact in float (tolerance 0).
    std::vector<float> x(n), p(n), r(n), q(n);
    // Traced for i = 5: x = 0.625, p = -1.5, r = 8 and q = -0.25, so the new x is 0.625 - 1.125 =
    // -0.5 and the new r is 8 + 0.1875 = 8.1875.
    for (UINT i = 0; i < n; ++i) {
        x[i] = 0.125f * i;
        p[i] = 1.0f - 0.5f * i;
        r[i] = 3.0f + i;
        q[i] = -0.25f * (float)(i % 4);
    }
    const double alpha = 0.75;
    Target inputs[] = {makeFilledTexture(device, w, h, x), makeFilledTexture(device, w, h, p),
                       makeFilledTexture(device, w, h, r), makeFilledTexture(device, w, h, q)};
    // Must keep the order of inputs, as the loop pairs the two arrays by index.
    const char* names[] = {"tX", "tP", "tR", "tQ"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(effect->SetTexture(names[i], inputs[i].texture), S_OK);
    ASSERT_EQ(effect->SetFloat("fAlpha", (float)alpha), S_OK);
    // The technique is chosen before Begin() because the effect refuses to change it between
    // Begin() and End().
    auto run = [&](const char* technique) {
        ASSERT_EQ(effect->SetTechnique(technique), S_OK);
        ASSERT_EQ(effect->Begin(nullptr, 0), S_OK);
        ASSERT_EQ(effect->BeginPass(0), S_OK);
        drawQuad(device);
        effect->EndPass();
        effect->End();
    };
    // expected is called with the index of the texel and answers in double, so the comparison adds
    // no rounding of its own.
    auto expectValues = [&](const Target& target, auto expected) {
        std::vector<float> got = readBack(device, target, w, h, D3DFMT_R32F);
        for (UINT i = 0; i < n; ++i) EXPECT_EQ((double)got[i], expected(i)) << "texel " << i;
    };
    auto updatedX = [&](UINT i) { return x[i] + alpha * p[i]; };
    auto updatedR = [&](UINT i) { return r[i] - alpha * q[i]; };

    Target newX = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    // Has the same size as newX, as Direct3D 9 requires of render targets that are bound together.
    Target newR = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    renderTo(newX);
    ASSERT_EQ(device->SetRenderTarget(1, newR.surface), S_OK);
    run("tUpdate");
    expectValues(newX, updatedX);
    expectValues(newR, updatedR);

    // Back to one target: a one-output pass writes target 0 and leaves the former second one.
    ASSERT_EQ(device->SetRenderTarget(1, nullptr), S_OK);
    run("tScale");
    expectValues(newX, [&](UINT i) { return alpha * x[i]; });
    // These are still the values of the first pass; a write to the unbound target would have
    // changed them.
    expectValues(newR, updatedR);
    tearDownTarget(newX);
    // tearDownTarget() deals with target 0 alone. This one was unbound from slot 1 above, so a
    // plain release is enough.
    newR.release();
    for (Target& t : inputs) t.release();
    effect->Release();
}

TEST_F(EffectPassTest, EndRestoresTheStatesThePassesChanged) {
    const std::string text = kQuad + "vec4 psWhite(vec2 uv) { return vec4(1.0); }\n"
                             "technique tStates {\n" +
                             pass("P0", "psWhite", "CullMode = None; ZEnable = false; ZWriteEnable = false;") +
                             pass("P1", "psWhite", "AlphaBlendEnable = true; SrcBlend = SrcAlpha; "
                                                   "DestBlend = InvSrcAlpha; FillMode = Wireframe;") +
                             "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    // In each row before and inPass differ, so both a state that was not set and one that was not
    // restored are noticed. pass is the number of the pass that sets the state.
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD before, inPass;
        UINT pass;
    } states[] = {
        {D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_NONE, 0},     {D3DRS_ZENABLE, TRUE, FALSE, 0},
        {D3DRS_ZWRITEENABLE, TRUE, FALSE, 0},               {D3DRS_ALPHABLENDENABLE, FALSE, TRUE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1}, {D3DRS_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, 1},
        {D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_WIREFRAME, 1},
    };
    auto value = [&](D3DRENDERSTATETYPE state) {
        // Starts from a value that no row of the table holds, so a query that wrote nothing would
        // fail the comparison.
        DWORD v = 0xdeadbeef;
        device->GetRenderState(state, &v);
        return v;
    };
    for (DWORD flags : {DWORD(0), D3DXFX_DONOTSAVESTATE}) {
        SCOPED_TRACE(flags);
        // Both rounds start from the same known values, which makes the flag the only difference
        // between them.
        for (const State& s : states) device->SetRenderState(s.state, s.before);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), S_OK);
        ASSERT_EQ(passes, 2u);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), S_OK);
            for (const State& s : states) {
                // Looks just at the states set by the open pass. Whether the first pass's states
                // still hold during the second is not asked here.
                if (s.pass == p) {
                    EXPECT_EQ(value(s.state), s.inPass) << "state " << s.state;
                }
            }
            effect->EndPass();
        }
        ASSERT_EQ(effect->End(), S_OK);
        // With flags 0, End() brings back the values from before Begin(). With
        // D3DXFX_DONOTSAVESTATE nothing is saved, so the values of both passes remain on the
        // device.
        for (const State& s : states)
            EXPECT_EQ(value(s.state), flags ? s.inPass : s.before) << "state " << s.state;
    }
    // The second round left the passes' values in place, so they are put back by hand.
    for (const State& s : states) device->SetRenderState(s.state, s.before);
    effect->Release();
}

TEST_F(EffectPassTest, CallsOutOfOrderFailCleanly) {
    const std::string text = kQuad + "vec4 psWhite(vec2 uv) { return vec4(1.0); }\n"
                             "technique tGaps {\n" + pass("P0", "psWhite") + pass("P4", "psWhite") + "}\n"
                             "technique tOther {\n" + pass("P0", "psWhite") + "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    // Before Begin() these four calls have nothing to act on, and each is refused.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);  // the first technique is current
    // The count is the highest pass number plus one, so P0 and P4 make 5. A caller that loops up
    // to it meets the gaps 1 to 3, for which BeginPass() fails, as checked below.
    EXPECT_EQ(passes, 5u);
    // While the effect is begun, neither a second Begin() nor a change of technique is accepted,
    // and both leave the running one as it was.
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTechnique("tOther"), D3DERR_INVALIDCALL);
    for (UINT missing : {1u, 2u, 3u, 5u, 1000u}) EXPECT_EQ(effect->BeginPass(missing), D3DERR_INVALIDCALL) << missing;
    EXPECT_EQ(effect->BeginPass(4), S_OK);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    // A refused End() does not close the open pass: CommitChanges() and EndPass() still succeed
    // after it.
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    // Passes may be run in any order; P0 follows P4 here.
    EXPECT_EQ(effect->BeginPass(0), S_OK);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->SetTechnique("tOther"), S_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    // Pass 4 belongs to tGaps. Numbers are looked up in the current technique, which has P0 alone.
    EXPECT_EQ(effect->BeginPass(4), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), S_OK);
    effect->Release();
}

TEST_F(EffectPassTest, HandlesNamesAndWrongKindsOfValue) {
    const std::string text = "uniform float fValue;\nuniform vec4 vColour;\nuniform mat4 mWorld;\n"
                             "uniform int iCount;\nuniform sampler2D tImage;\nuniform samplerCube tSky;\n" + kQuad +
                             "vec4 psAll(vec2 uv) {\n"
                             "  return fValue * vColour * mWorld + float(iCount) + texture(tImage, uv)"
                             " + texture(tSky, vec3(uv, 1.0));\n}\n"
                             "technique tAll {\n" + pass("P0", "psAll") + "}\n"
                             "technique tSecond {\n" + pass("P0", "psAll") + "}\n";
    D3DXMACRO macros[] = {{"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    ID3DXEffect* effect = load(text, macros);
    ASSERT_NE(effect, nullptr);
    D3DXHANDLE value = effect->GetParameterByName(nullptr, "fValue");
    ASSERT_NE(value, nullptr);
    // Asking twice gives the same pointer, so callers may keep a handle and compare handles by
    // address. A handle given in place of a name gives itself back, as the next check shows.
    EXPECT_EQ(effect->GetParameterByName(nullptr, "fValue"), value);
    EXPECT_EQ(effect->GetParameterByName(nullptr, value), value);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "fNothing"), nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "tAll"), nullptr);
    EXPECT_EQ(effect->GetParameterByName(value, "vColour"), nullptr);  // no nested parameters

    D3DXHANDLE second = effect->GetTechniqueByName("tSecond");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("fValue"), nullptr);
    // Until SetTechnique() is called the first technique in the text is current, and its handle
    // reads as its name.
    EXPECT_STREQ(effect->GetCurrentTechnique(), "tAll");
    EXPECT_EQ(effect->SetTechnique(second), S_OK);
    EXPECT_EQ(effect->GetCurrentTechnique(), second);
    EXPECT_EQ(effect->ValidateTechnique(second), S_OK);
    EXPECT_EQ(effect->ValidateTechnique("tAll"), S_OK);
    // The casts give the elements of the list one type. The last one, value, is a real handle but
    // of a parameter, and must be refused as a technique.
    for (D3DXHANDLE bad : {(D3DXHANDLE) nullptr, (D3DXHANDLE) "tNothing", value}) {
        EXPECT_EQ(effect->ValidateTechnique(bad), D3DERR_INVALIDCALL);
        EXPECT_EQ(effect->SetTechnique(bad), D3DERR_INVALIDCALL);
    }
    // The refused calls have left the current technique alone.
    EXPECT_EQ(effect->GetCurrentTechnique(), second);

    IDirect3DTexture9* image = nullptr;
    IDirect3DTexture9* memory = nullptr;
    IDirect3DCubeTexture9* sky = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &image, nullptr), S_OK);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory, nullptr), S_OK);
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &sky, nullptr), S_OK);
    const D3DXVECTOR4 vector = {1, 2, 3, 4};
    const D3DXMATRIX matrix = {};
    // The calls run while the array is filled, from top to bottom, so their order counts: tImage
    // first gets image and then null, which makes the effect drop its reference to image before
    // the counts are checked.
    struct Call {
        const char* what;
        HRESULT result;
    } calls[] = {
        {"SetFloat fValue", effect->SetFloat("fValue", 1.0f)},
        {"SetInt iCount", effect->SetInt("iCount", 2)},
        {"SetVector vColour", effect->SetVector("vColour", &vector)},
        {"SetMatrix mWorld", effect->SetMatrix("mWorld", &matrix)},
        {"SetTexture tImage", effect->SetTexture("tImage", image)},
        {"SetTexture tSky", effect->SetTexture("tSky", sky)},
        {"SetTexture null", effect->SetTexture("tImage", nullptr)},
        {"SetFloat null handle", effect->SetFloat(nullptr, 1.0f)},
        {"SetVector null handle", effect->SetVector(nullptr, &vector)},
        {"SetMatrix null handle", effect->SetMatrix(nullptr, &matrix)},
        {"SetInt null handle", effect->SetInt(nullptr, 1)},
        {"SetTexture null handle", effect->SetTexture(nullptr, image)},
        {"SetFloat unknown name", effect->SetFloat("fNothing", 1.0f)},
        {"SetFloat technique handle", effect->SetFloat(second, 1.0f)},
        {"SetVector null value", effect->SetVector("vColour", nullptr)},
        {"SetMatrix null value", effect->SetMatrix("mWorld", nullptr)},
        {"SetMatrix on a vector", effect->SetMatrix("vColour", &matrix)},
        {"SetVector on a matrix", effect->SetVector("mWorld", &vector)},
        {"SetFloat on a vector", effect->SetFloat("vColour", 1.0f)},
        {"SetFloat on a sampler", effect->SetFloat("tImage", 1.0f)},
        {"SetTexture on a float", effect->SetTexture("fValue", image)},
        {"SetTexture cube on 2D", effect->SetTexture("tImage", sky)},
        {"SetTexture 2D on cube", effect->SetTexture("tSky", image)},
        {"SetTexture system memory", effect->SetTexture("tImage", memory)},
    };
    // The first seven rows must succeed and the others must be refused. A row added to the table
    // goes on its own side of this border, and one added before it raises the number.
    const size_t accepted = 7;
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(calls[i].result, i < accepted ? S_OK : D3DERR_INVALIDCALL) << calls[i].what;
    // The effect holds the cube texture, and has let go of the 2D one it was given and then lost.
    EXPECT_EQ(image->Release(), 0u);
    // Release() returns the references that remain. Zero shows that the refused SetTexture() took
    // none on the system memory texture.
    EXPECT_EQ(memory->Release(), 0u);
    // The one left is the effect's own, from the accepted SetTexture() on tSky.
    EXPECT_EQ(sky->Release(), 1u);
    effect->Release();  // and the cube texture with it; the fixture checks
}
