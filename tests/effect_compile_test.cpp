// Loading effects on the device: compiler errors and warnings in the file's
// own terms, errors in the generated mains, unreadable files and macros.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "effect_loading.h"
#include "headless_fixture.h"
#include "scratch_folder.h"

namespace {

// Mesa's shader cache skips compiling sources it has seen, and then reports no
// warnings; these tests look at the compiler's messages, so they compile afresh.
const bool kShaderCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

const std::string kQuad =
    "vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }\n";

// Builds a technique with a single pass from two function names. PS_PROFILE stays a macro in the
// text, so the pixel profile is settled by the macros in force when the effect is loaded.
std::string technique(const char* vertex, const char* pixel) {
    return std::string("technique tMain {\n  pass P0 {\n    VertexShader = compile vs_2_0 ") + vertex +
           "();\n    PixelShader = compile PS_PROFILE " + pixel + "();\n  }\n}\n";
}

// Counts newline characters, so a last line that lacks one is not counted.
int lineCount(const std::string& text) { return (int)std::count(text.begin(), text.end(), '\n'); }

}  // namespace

using EffectCompileTest = HeadlessDeviceTest;

TEST_F(EffectCompileTest, CompileErrorNamesTheFileAndTheLine) {
    std::string text = std::string("uniform float fScale;\n") + kQuad +
                       "vec4 psBroken(vec2 uv)\n{\n    return vec4(fScale * undeclaredThing);\n}\n" +
                       technique("vsQuad", "psBroken");
    LoadedEffect loaded = loadEffect(device, text, "broken.fx");
    EXPECT_TRUE(FAILED(loaded.result));
    EXPECT_EQ(loaded.effect, nullptr);
    EXPECT_NE(loaded.messages.find("broken.fx(5,"), std::string::npos) << loaded.messages;
    EXPECT_NE(loaded.messages.find("error: `undeclaredThing' undeclared"), std::string::npos)
        << loaded.messages;
    loaded.release();
}

TEST_F(EffectCompileTest, WarningsOnlyLoadAndComeBackAsMessages) {
    std::string text = kQuad +
                       "vec4 psWarn(vec2 uv)\n{\n    float v;\n    return vec4(v + uv.x);\n}\n" +
                       technique("vsQuad", "psWarn");
    LoadedEffect loaded = loadEffect(device, text, "warn.fx");
    ASSERT_EQ(loaded.result, S_OK) << loaded.messages;
    ASSERT_NE(loaded.effect, nullptr);
    EXPECT_TRUE(loaded.gotBuffer);
    EXPECT_NE(loaded.messages.find("warn.fx(5,"), std::string::npos) << loaded.messages;
    EXPECT_NE(loaded.messages.find("warning: `v' used uninitialized"), std::string::npos)
        << loaded.messages;
    EXPECT_EQ(loaded.messages.find("error"), std::string::npos) << loaded.messages;
    // Every line of the log appears once, though the code is compiled for both stages.
    EXPECT_EQ(lineCount(loaded.messages), 1) << loaded.messages;
    loaded.release();
}

// Without anything to report no buffer may be handed out at all, not even an empty one; callers
// can then take a buffer as a sign that there are messages.
TEST_F(EffectCompileTest, CleanEffectReturnsNoMessages) {
    std::string text = kQuad + "vec4 psUv(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n" +
                       technique("vsQuad", "psUv");
    LoadedEffect loaded = loadEffect(device, text, "clean.fx");
    EXPECT_EQ(loaded.result, S_OK);
    EXPECT_NE(loaded.effect, nullptr);
    EXPECT_FALSE(loaded.gotBuffer) << loaded.messages;
    loaded.release();
}

// A fault in the generated main has no line of its own in the effect file, so the message has to
// identify the function, technique and pass instead. The two cases reach that message by different
// routes, one before GL compiles and one from its compiler.
TEST_F(EffectCompileTest, ErrorsInTheGeneratedMainNameFunctionTechniqueAndPass) {
    const std::string pixel = "vec4 psUv(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"
                              "vec4 psNone() { return vec4(1.0); }\n";
    struct Case {
        std::string code;
        const char* vertex;
        const char* pixel;
        const char* says;
    } cases[] = {
        // No such function: found before GL sees the code.
        {kQuad + pixel, "vsMissing", "psUv", "vertex function `vsMissing' is not defined"},
        // A vertex input GL cannot take: reported by the GL compiler in the generated main.
        {"vec4 vsBool(bool position) { return vec4(1.0); }\n" + pixel, "vsBool", "psNone",
         "generated vertex main calling `vsBool'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        LoadedEffect loaded = loadEffect(device, c.code + technique(c.vertex, c.pixel), "generated.fx");
        EXPECT_TRUE(FAILED(loaded.result));
        EXPECT_EQ(loaded.effect, nullptr);
        EXPECT_NE(loaded.messages.find(c.says), std::string::npos) << loaded.messages;
        EXPECT_NE(loaded.messages.find("technique `tMain', pass P0"), std::string::npos)
            << loaded.messages;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the log begins with the file name and a position.
        EXPECT_EQ(loaded.messages.rfind("generated.fx(", 0), 0u) << loaded.messages;
        loaded.release();
    }
}

// The returned colour goes to render target 0 and the `out vec4` parameters to targets 1 to 3.
// Three of them load, while a fourth, a vec2 output, an inout parameter or an input after an
// output is refused.
TEST_F(EffectCompileTest, PixelFunctionsTakeInputsThenUpToThreeColourOutputs) {
    // The parameter after the line break is the one at fault: line 3, column 5.
    struct Case {
        const char* parameters;
        const char* says;  // null: the effect loads
    } cases[] = {
        {"vec2 uv, out vec4 a, out vec4 b,\n    out vec4 c", nullptr},
        {"vec2 uv,\n    out vec2 second", "has `out vec2 second'; colour outputs are `out vec4'"},
        {"vec2 uv,\n    inout vec4 second", "has an inout parameter `second'"},
        {"out vec4 second,\n    vec2 uv", "takes input `uv' after a colour output; inputs come first"},
        {"vec2 uv, out vec4 a, out vec4 b, out vec4 c,\n    out vec4 d",
         "has more than 3 colour outputs (render targets 1 to 3); `d' is one too many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        std::string text = kQuad + "vec4 psOut(" + c.parameters + ") { return vec4(1.0); }\n" +
                           technique("vsQuad", "psOut");
        LoadedEffect loaded = loadEffect(device, text, "outputs.fx");
        if (!c.says) {
            EXPECT_EQ(loaded.result, S_OK) << loaded.messages;
        } else {
            EXPECT_TRUE(FAILED(loaded.result));
            // Matching at position 0 also demands that this error comes first in the log.
            EXPECT_EQ(loaded.messages.rfind("outputs.fx(3,5): error: ", 0), 0u) << loaded.messages;
            EXPECT_NE(loaded.messages.find("pixel function `psOut' " + std::string(c.says)),
                      std::string::npos)
                << loaded.messages;
        }
        loaded.release();
    }
}

// One text is loaded three times with different macro lists, so the differing results come from
// the macros alone.
TEST_F(EffectCompileTest, MacrosReachTheCodeAndBadNamesAreRefused) {
    std::string text = kQuad +
                       "vec4 psMacro(vec2 uv) { return vec4(SCALE); }\n" + technique("vsQuad", "psMacro");
    // A pair of null pointers ends the list, as D3DX expects.
    D3DXMACRO withScale[] = {{"SCALE", "2.0"}, {"PS_PROFILE", "ps_3_0"}, {nullptr, nullptr}};
    LoadedEffect loaded = loadEffect(device, text, "macro.fx", withScale);
    EXPECT_EQ(loaded.result, S_OK) << loaded.messages;
    loaded.release();

    LoadedEffect missing = loadEffect(device, text, "macro.fx");
    EXPECT_TRUE(FAILED(missing.result));
    EXPECT_NE(missing.messages.find("macro.fx(2,"), std::string::npos) << missing.messages;
    missing.release();

    // An identifier cannot start with a digit, and the message must quote the offending name.
    D3DXMACRO badName[] = {{"2BAD", "1"}, {nullptr, nullptr}};
    LoadedEffect refused = loadEffect(device, text, "macro.fx", badName);
    EXPECT_TRUE(FAILED(refused.result));
    EXPECT_NE(refused.messages.find("macro name `2BAD' is not an identifier"), std::string::npos);
    refused.release();
}

// The same code is compiled for both stages, but dFdx exists only in fragment shaders.
// FRAGMENT_SHADER must therefore be defined for the pixel stage alone; the vertex stage sees just
// a prototype, which is enough because it never calls the function.
TEST_F(EffectCompileTest, FragmentOnlyCodeIsGuarded) {
    std::string text = kQuad +
                       "#ifdef FRAGMENT_SHADER\n"
                       "vec4 psSlope(vec2 uv) { return vec4(dFdx(uv.x), 0.0, 0.0, 1.0); }\n"
                       "#else\n"
                       "vec4 psSlope(vec2 uv);\n"
                       "#endif\n" +
                       technique("vsQuad", "psSlope");
    LoadedEffect loaded = loadEffect(device, text, "slope.fx");
    EXPECT_EQ(loaded.result, S_OK) << loaded.messages;
    loaded.release();
}

TEST_F(EffectCompileTest, FilesAreReadByWidePathAndMissingFilesFail) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    std::string text = kQuad + "vec4 psUv(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n" +
                       technique("vsQuad", "psUv");
    // The name is written as UTF-8 bytes here and opened through a wide string below, so the load
    // succeeds only if the wide path is converted to the same bytes.
    folder.write("w\xC3\xA4sser.fx", text);  // "wässer.fx" in UTF-8
    std::wstring path = std::filesystem::path(folder.path()).wstring() + L"/w\u00E4sser.fx";

    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileW(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                        &errors),
              S_OK);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(errors, nullptr);
    effect->Release();

    std::wstring missing = std::filesystem::path(folder.path()).wstring() + L"/absent.fx";
    // `effect` still holds the pointer released above, so the null check after this call shows
    // that a failed load clears the output.
    HRESULT hr = D3DXCreateEffectFromFileW(device, missing.c_str(), nullptr, nullptr, 0, nullptr,
                                           &effect, &errors);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    std::string message = (const char*)errors->GetBufferPointer();
    EXPECT_NE(message.find("absent.fx: error: the effect file cannot be read"), std::string::npos)
        << message;
    errors->Release();

    // Files that are no effect are refused at once, before anything is read:
    // a FIFO nobody writes, a device without end, a file beyond 16 MiB.
    const std::string fifo = folder.path().string() + "/fifo.fx";
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened
    // it first would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link leads to a character device, so the check has to look at what the path resolves to
    // and not at the link itself.
    std::filesystem::create_symlink("/dev/zero", folder.path() / "zero.fx");
    { std::ofstream(folder.path() / "huge.fx") << "x"; }
    // Growing the file by its size avoids writing the data. 1 << 24 is 16777216, so the file is a
    // single byte over the limit.
    std::filesystem::resize_file(folder.path() / "huge.fx", (1u << 24) + 1);
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {{"fifo.fx", "not a regular file"},
                   {"zero.fx", "not a regular file"},
                   {"huge.fx", "larger than 16777216 bytes"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const std::wstring path = std::filesystem::path(folder.path() / r.name).wstring();
        hr = D3DXCreateEffectFromFileW(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                       &errors);
        EXPECT_TRUE(FAILED(hr));
        ASSERT_NE(errors, nullptr);
        message = (const char*)errors->GetBufferPointer();
        // The whole text is compared, for example "fifo.fx: error: the effect file cannot be read
        // (not a regular file)".
        EXPECT_NE(message.find(std::string(r.name) + ": error: the effect file cannot be read (" +
                               r.reason + ")"),
                  std::string::npos)
            << message;
        errors->Release();
    }
}

// A loaded effect raises the device's count of live objects by exactly one, whatever it creates
// inside. AddRef returning 2 shows that loading hands over a single reference, and dropping that
// one must bring the count back to its starting value.
TEST_F(EffectCompileTest, EffectsAreDeviceObjects) {
    std::string text = kQuad + "vec4 psUv(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n" +
                       technique("vsQuad", "psUv");
    LoadedEffect loaded = loadEffect(device, text, "count.fx");
    ASSERT_NE(loaded.effect, nullptr);
    EXPECT_EQ(device->liveObjectCount(), liveAtStart + 1);
    EXPECT_EQ(loaded.effect->AddRef(), 2u);
    EXPECT_EQ(loaded.effect->Release(), 1u);
    loaded.release();
    EXPECT_EQ(device->liveObjectCount(), liveAtStart);
}

TEST_F(EffectCompileTest, MoreSamplersThanTextureUnitsIsAnError) {
    // The device keeps one of its 16 units for uploads: 15 samplers fit in a pass, 16 do not.
    for (int samplers : {15, 16}) {
        SCOPED_TRACE(samplers);
        // Each sampler is declared and also sampled in the sum, since GL may drop unused uniforms
        // and they would then need no unit. With 15 the names run from t0 to t14.
        std::string text, sum = "vec4(0.0)";
        for (int i = 0; i < samplers; ++i) {
            text += "uniform sampler2D t" + std::to_string(i) + ";\n";
            sum += " + texture(t" + std::to_string(i) + ", uv)";
        }
        text += kQuad + "vec4 psSum(vec2 uv) { return " + sum + "; }\n" + technique("vsQuad", "psSum");
        LoadedEffect loaded = loadEffect(device, text, "many.fx");
        if (samplers == 15) {
            EXPECT_EQ(loaded.result, S_OK) << loaded.messages;
        } else {
            EXPECT_TRUE(FAILED(loaded.result));
            EXPECT_NE(loaded.messages.find("more samplers than the 15 texture units"), std::string::npos)
                << loaded.messages;
        }
        loaded.release();
    }
}
