// Reading effect files without GL: techniques and numbered passes, parameters,
// sampler and render states, the shared code left for GLSL, the checks of the
// pass functions, the handles, and the messages for malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/library_names.h"
#include "platform/d3dx9/effect_glsl.h"
#include "platform/d3dx9/effect_handles.h"
#include "platform/d3dx9/effect_parser.h"

namespace {

// The results are held by value, so references that a test takes into effect stay good for as long
// as its Parsed lives.
struct Parsed {
    bool ok;
    EffectDescription effect;
    std::string messages;
};

// Copies the text of the messages out before the local EffectMessages goes away. A true ok does
// not vouch for the pass functions: a pass that names an undefined function still parses, and
// checkPassFunctions() reports it later.
Parsed parse(const std::string& text, const char* fileName = "water.fx") {
    EffectMessages messages(fileName);
    Parsed parsed;
    parsed.ok = parseEffect(text, messages, &parsed.effect);
    parsed.messages = messages.text();
    return parsed;
}

// Several tests count on this text: nine uniforms in this order, two sampler_state blocks, and
// seven render states in P4 in this order. The spelling varies too: two uniforms on one line, two
// names after one type, a block closed with and without a semicolon, false beside FALSE, and a
// function behind the last technique. A change here has to be carried into the expected values of
// those tests.
const char* const kEffect = R"(#version 330 core
uniform float fScale;
uniform vec2 vTexel; uniform vec3 vLight;
uniform highp vec4 vColour;
uniform mat4 mWorld;
uniform int iSteps;
uniform sampler2D tHeight, tNormal;
uniform samplerCube tSky;
sampler_state tHeight { Filter = Linear; AddressU = Wrap; AddressV = Mirror; }
sampler_state tNormal { MinFilter = Linear; Address = Wrap; };

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }
#ifdef FRAGMENT_SHADER
vec4 psScale(in vec2 uv) { return fScale * texture(tHeight, uv); }
#endif
technique tScale {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psScale(); }
    /* a gap: passes 1 to 3 do not exist */
    pass P4 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psScale();
        CullMode = None; ZEnable = false; ZWriteEnable = FALSE; AlphaBlendEnable = true;
        SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; FillMode = Wireframe;
    }
}
technique tSecond { pass P1 { VertexShader = compile vs_3_0 vsQuad(); PixelShader = compile ps_3_0 psScale(); CullMode = CW; } }
vec4 psAfter(vec2 uv) { return vec4(uv, 0.0, 1.0); }
)";

int lineOf(const std::string& text, const std::string& piece) {
    size_t at = text.find(piece);
    return at == std::string::npos ? -1 : 1 + (int)std::count(text.begin(), text.begin() + at, '\n');
}

}  // namespace

TEST(EffectParse, TechniquesAndNumberedPassesWithGaps) {
    Parsed parsed = parse(kEffect);
    ASSERT_TRUE(parsed.ok) << parsed.messages;
    EXPECT_EQ(parsed.messages, "");
    const auto& techniques = parsed.effect.techniques;
    // The size checks are ASSERTs because the lines after them index the vector; an EXPECT would
    // carry on and read past the end of a shorter one.
    ASSERT_EQ(techniques.size(), 2u);
    EXPECT_EQ(techniques[0].name, "tScale");
    ASSERT_EQ(techniques[0].passes.size(), 2u);
    EXPECT_EQ(techniques[0].passes[0].number, 0u);
    // The vector holds just the passes that were written, so index and number part ways after a
    // gap: P4 sits at index 1 and keeps the number 4 from its name.
    EXPECT_EQ(techniques[0].passes[1].number, 4u);
    EXPECT_EQ(techniques[0].passes[1].name, "P4");
    EXPECT_EQ(techniques[0].passes[1].vertexFunction, "vsQuad");
    EXPECT_EQ(techniques[0].passes[1].pixelFunction, "psScale");
    EXPECT_EQ(techniques[1].name, "tSecond");
    ASSERT_EQ(techniques[1].passes.size(), 1u);
    // This technique's sole pass is P1, so index 0 holds number 1. Numbering neither starts over
    // at zero nor follows the position in the block.
    EXPECT_EQ(techniques[1].passes[0].number, 1u);
}

TEST(EffectParse, UniformsOfEveryTypeAreParameters) {
    Parsed parsed = parse(kEffect);
    ASSERT_TRUE(parsed.ok) << parsed.messages;
    // The rows stand in the order of declaration, which the parameters must keep. The list
    // "tHeight, tNormal" yields two entries of the same type, and the highp in front of vColour
    // leaves its type at Vec4.
    struct Expected {
        const char* name;
        ParameterType type;
    } expected[] = {{"fScale", ParameterType::Float},   {"vTexel", ParameterType::Vec2},
                    {"vLight", ParameterType::Vec3},    {"vColour", ParameterType::Vec4},
                    {"mWorld", ParameterType::Mat4},    {"iSteps", ParameterType::Int},
                    {"tHeight", ParameterType::Sampler2D}, {"tNormal", ParameterType::Sampler2D},
                    {"tSky", ParameterType::SamplerCube}};
    const auto& parameters = parsed.effect.parameters;
    // Bounds the loop for both arrays at once, since expected is indexed with the same i as the
    // parameters.
    ASSERT_EQ(parameters.size(), std::size(expected));
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i].name, expected[i].name);
        EXPECT_EQ(parameters[i].type, expected[i].type) << expected[i].name;
    }
}

TEST(EffectParse, SamplerStatesSetFilterAndAddressing) {
    Parsed parsed = parse(kEffect);
    ASSERT_TRUE(parsed.ok) << parsed.messages;
    const auto& samplers = parsed.effect.samplerStates;
    ASSERT_EQ(samplers.size(), 2u);  // tSky has none: point and clamp
    EXPECT_EQ(samplers[0].sampler, "tHeight");
    // The short form Filter sets minFilter and magFilter together, while AddressU and AddressV are
    // given one by one for this sampler.
    EXPECT_EQ(samplers[0].minFilter, (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(samplers[0].magFilter, (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(samplers[0].addressU, (DWORD)D3DTADDRESS_WRAP);
    EXPECT_EQ(samplers[0].addressV, (DWORD)D3DTADDRESS_MIRROR);
    EXPECT_EQ(samplers[1].sampler, "tNormal");
    EXPECT_EQ(samplers[1].minFilter, (DWORD)D3DTEXF_LINEAR);
    // tNormal names MinFilter alone, so its magFilter keeps the default, point. Its Address = Wrap
    // covers both directions, as the next two checks show.
    EXPECT_EQ(samplers[1].magFilter, (DWORD)D3DTEXF_POINT);
    EXPECT_EQ(samplers[1].addressU, (DWORD)D3DTADDRESS_WRAP);
    EXPECT_EQ(samplers[1].addressV, (DWORD)D3DTADDRESS_WRAP);
}

TEST(EffectParse, RenderStatesOfAPass) {
    Parsed parsed = parse(kEffect);
    ASSERT_TRUE(parsed.ok) << parsed.messages;
    // A pass records only the states it spells out. P0 spells out none, so its list is empty
    // rather than filled with defaults.
    EXPECT_TRUE(parsed.effect.techniques[0].passes[0].states.empty());
    const auto& states = parsed.effect.techniques[0].passes[1].states;
    // Comparing whole vectors of pairs checks the order as well as the content: the settings must
    // come out in the order in which the pass lists them.
    std::vector<std::pair<DWORD, DWORD>> found;
    for (const RenderStateSetting& s : states) found.push_back({(DWORD)s.state, s.value});
    std::vector<std::pair<DWORD, DWORD>> expected = {
        {D3DRS_CULLMODE, D3DCULL_NONE},          {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},             {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},     {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_FILLMODE, D3DFILL_WIREFRAME}};
    EXPECT_EQ(found, expected);
    ASSERT_EQ(parsed.effect.techniques[1].passes[0].states.size(), 1u);
    EXPECT_EQ(parsed.effect.techniques[1].passes[0].states[0].value, (DWORD)D3DCULL_CW);
}

TEST(EffectParse, SharedCodeDropsBlocksAndKeepsLines) {
    Parsed parsed = parse(kEffect);
    ASSERT_TRUE(parsed.ok) << parsed.messages;
    const std::string& shared = parsed.effect.sharedCode;
    const std::string source = kEffect;
    // The technique and sampler_state blocks are blanked, not cut out. Were their line breaks
    // dropped too, code behind them would move up and the GL compiler would report its errors on
    // the wrong lines.
    EXPECT_EQ(std::count(shared.begin(), shared.end(), '\n'),
              std::count(source.begin(), source.end(), '\n'));
    EXPECT_EQ(shared.find("technique"), std::string::npos);
    EXPECT_EQ(shared.find("sampler_state"), std::string::npos);
    EXPECT_EQ(shared.find("compile"), std::string::npos);
    EXPECT_EQ(shared.find("#version"), std::string::npos);  // the stage sources bring their own
    for (const char* kept : {"uniform sampler2D tHeight", "vec4 vsQuad(", "#ifdef FRAGMENT_SHADER",
                             "#endif", "vec4 psAfter("}) {
        // Text lost from the shared code gives -1 here and fails against the real line in the
        // source. psAfter matters most, as it stands behind all the removed blocks and shifts if
        // any of them loses a line.
        EXPECT_EQ(lineOf(shared, kept), lineOf(source, kept)) << kept;
        // The distance from the last line feed before the piece is its column. Each of these
        // pieces begins a line in kEffect, so the source side comes to 1.
        EXPECT_EQ(shared.find(kept) - shared.rfind('\n', shared.find(kept)),
                  source.find(kept) - source.rfind('\n', source.find(kept)))
            << "column of " << kept;
    }
}

TEST(EffectParse, FunctionSignatures) {
    Parsed parsed = parse(kEffect);
    ASSERT_TRUE(parsed.ok) << parsed.messages;
    const FunctionSignature* vs = parsed.effect.function("vsQuad");
    // function() gives a null pointer for a name it does not know, so this has to stop the test
    // before vs is used.
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->returnType, "vec4");
    ASSERT_EQ(vs->parameters.size(), 3u);
    EXPECT_EQ(vs->parameters[0].type, "vec3");
    // texCoord is written without a qualifier and counts as In, the same direction that psScale's
    // explicit "in" gives below.
    EXPECT_EQ(vs->parameters[1].direction, ParameterDirection::In);
    EXPECT_EQ(vs->parameters[2].direction, ParameterDirection::Out);
    EXPECT_EQ(vs->parameters[2].type, "vec2");
    const FunctionSignature* ps = parsed.effect.function("psScale");
    // psScale stands inside #ifdef FRAGMENT_SHADER, which nothing in the text defines. It is found
    // all the same, so the parser reads signatures without leaving out conditional code.
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(ps->parameters.size(), 1u);
    EXPECT_EQ(ps->parameters[0].direction, ParameterDirection::In);
    EXPECT_EQ(ps->line, lineOf(kEffect, "vec4 psScale("));
}

TEST(EffectParse, MalformedFilesNameFileAndLine) {
    const std::string vs = "vec4 vs(vec3 p) { return vec4(p, 1.0); }\nvec4 ps() { return vec4(1.0); }\n";
    // Holds no line feed, so putting it into a case does not move the lines counted there.
    const std::string shaders = "VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();";
    struct Case {
        std::string text;
        // For a block or comment that is never closed this is the line where it opens; for a
        // duplicate it is the line of the second one. Passes P0 and A0 clash because only the
        // digits of the name make the number.
        int line;
        const char* says;
    } cases[] = {
        {vs + "technique t\npass P0 { " + shaders + " }\n", 4, "expected `{' after `technique t'"},
        {vs + "technique t {\n  pass P0 { " + shaders + " }\n", 3, "technique `t' is not closed"},
        {vs + "technique t {\n pass P0 {\n  " + shaders + "\n  Blending = true;\n }\n}\n", 6,
         "unknown state `Blending'"},
        {vs + "technique t { pass P0 { " + shaders + "\n CullMode = Sideways; } }\n", 4,
         "`Sideways' is not a value of CullMode"},
        {vs + "technique t { pass First { " + shaders + " } }\n", 3, "carries no pass number"},
        {vs + "technique t {\n pass P0 { " + shaders + " }\n pass A0 { " + shaders + " } }\n", 5,
         "two passes numbered 0"},
        {vs + "technique t {\n pass P0 { VertexShader = compile vs_2_0 vs(); } }\n", 4,
         "has no PixelShader"},
        {vs + "technique t { pass P0 { VertexShader = vs(); } }\n", 3, "expected `compile"},
        {vs + "technique t { }\n", 3, "has no pass"},
        {vs + "technique t { pass P0 { " + shaders + " } }\ntechnique t { pass P0 { " + shaders +
             " } }\n", 4, "already defined on line 3"},
        {"uniform float f;\nsampler_state f { Filter = Point; }\n" + vs +
             "technique t { pass P0 { " + shaders + " } }\n", 2, "names no sampler uniform"},
        {"uniform sampler2D s;\nsampler_state s { Filter = Cubic; }\n", 2, "`Cubic' is not a value of Filter"},
        {"uniform sampler2D s;\nsampler_state s {\n  Border = Clamp; }\n", 3, "unknown sampler state `Border'"},
        {"uniform float a;\n\nuniform mat3 m;\n", 3, "uniform type `mat3' is not supported"},
        {"uniform float a[4];\n", 1, "uniform arrays"},
        {"uniform float a;\nuniform int a;\n", 2, "declared with type `int'"},
        {"/* never closed\n", 1, "comment is not closed"},
        // Bytes that are not printable are shown escaped.
        {vs + "technique t \x01\xe9 { }\n", 3, "found `\\x01'"},
        {"uniform float a;\nuniform int \x7f;\n", 2, "found `\\x7f'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed parsed = parse(c.text, "bad.fx");
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.messages.rfind("bad.fx(" + std::to_string(c.line) + ",", 0), 0u)
            << parsed.messages;
        EXPECT_NE(parsed.messages.find("error: "), std::string::npos) << parsed.messages;
        EXPECT_NE(parsed.messages.find(c.says), std::string::npos) << parsed.messages;
    }
}

TEST(EffectParse, CarriageReturnsAloneOrWithLineFeedsEndLines) {
    // The reference file ends its lines with line feeds; each variant must read
    // the same, line for line, and report errors on the same lines.
    auto withEndings = [](std::string text, const std::string& ending) {
        std::string out;
        // Each line feed is swapped for the whole ending, so "a\nb" becomes "a\r\nb" or "a\rb",
        // and text without line feeds comes back unchanged.
        for (char c : text) out += c == '\n' ? ending : std::string(1, c);
        return out;
    };
    // A directive runs to the end of its line. If a lone carriage return did not end it, the
    // uniform on the next line would be swallowed by the #define and be absent from the
    // parameters.
    const std::string directive = "#define SCALE 2.0\nuniform float fAfterDirective;\n";
    Parsed reference = parse(directive + kEffect);
    ASSERT_TRUE(reference.ok) << reference.messages;
    for (const char* ending : {"\r\n", "\r"}) {
        // For "\r\n" the second character is the line feed; for "\r" it is the terminating zero,
        // which selects the other label.
        SCOPED_TRACE(ending[1] ? "CR LF" : "CR");
        const std::string text = withEndings(directive + kEffect, ending);
        Parsed parsed = parse(text);
        ASSERT_TRUE(parsed.ok) << parsed.messages;
        ASSERT_EQ(parsed.effect.parameters.size(), reference.effect.parameters.size());
        for (size_t i = 0; i < parsed.effect.parameters.size(); ++i) {
            EXPECT_EQ(parsed.effect.parameters[i].name, reference.effect.parameters[i].name);
            EXPECT_EQ(parsed.effect.parameters[i].line, reference.effect.parameters[i].line);
        }
        // psAfter comes last in the text, so a line ending counted twice or not at all has added
        // up to its largest error by here.
        EXPECT_EQ(parsed.effect.function("psAfter")->line, reference.effect.function("psAfter")->line);
        EXPECT_EQ(parsed.effect.techniques[1].passes[0].line, reference.effect.techniques[1].passes[0].line);
        // The shared code keeps every line break, so the GL compiler counts alike.
        EXPECT_EQ(parsed.effect.sharedCode, withEndings(reference.effect.sharedCode, ending));

        Parsed bad = parse(withEndings("uniform float a;\n\nuniform mat3 m;\n", ending), "bad.fx");
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.messages.rfind("bad.fx(3,", 0), 0u) << bad.messages;
    }
}

TEST(EffectParse, AFileWithoutTechniqueFails) {
    Parsed parsed = parse("uniform float a;\nvec4 f() { return vec4(a); }\n", "empty.fx");
    EXPECT_FALSE(parsed.ok);
    // The fault lies in the file as a whole, so the message has no line or column. Comparing the
    // full text also shows that nothing else was reported.
    EXPECT_EQ(parsed.messages, "empty.fx: error: the effect has no technique\n");
}

TEST(EffectParse, PassFunctionsMustExistAndFitTogether) {
    const std::string functions =
        "vec4 vsTwo(vec3 position, vec2 texCoord, out vec2 uv, out float depth) {\n"
        "  uv = texCoord; depth = position.z; return vec4(position, 1.0); }\n"
        "vec4 psTwo(vec2 uv, float depth) { return vec4(uv, depth, 1.0); }\n"
        "vec4 psOne(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"
        "float psScalar(vec2 uv, float depth) { return depth; }\n"
        "vec4 vsFour(vec3 p, vec2 t, vec4 c, vec4 extra) { return vec4(p, 1.0); }\n"
        "vec4 vsFlat(vec3 p, vec2 t, noperspective out vec2 uv, out float depth) {\n"
        "  uv = t; depth = p.z; return vec4(p, 1.0); }\n"
        "vec4 psFlat(noperspective vec2 uv, float depth) { return vec4(uv, depth, 1.0); }\n"
        "vec4 vsFlatInput(noperspective vec3 p, vec2 t, out vec2 uv, out float depth) {\n"
        "  uv = t; depth = p.z; return vec4(p, 1.0); }\n";
    // Each row pairs a vertex with a pixel function. A pair fits when the types the first puts
    // out, qualifiers included, are those the second takes, in order: vsTwo puts out (vec2,
    // float), which psTwo accepts and psOne, taking only (vec2), does not.
    struct Case {
        const char* vertex;
        const char* pixel;
        const char* says;  // null: the pass is valid
    } cases[] = {
        {"vsTwo", "psTwo", nullptr},
        {"vsMissing", "psTwo", "vertex function `vsMissing' is not defined"},
        {"vsTwo", "psMissing", "pixel function `psMissing' is not defined"},
        {"vsTwo", "psOne", "pixel function `psOne' takes (vec2) but vertex function `vsTwo' puts out (vec2, float)"},
        {"vsTwo", "psScalar", "must return vec4, not float"},
        {"vsFour", "psTwo", "must take 1 to 3 inputs"},
        // an interpolation qualifier belongs to the varying: both sides or neither
        {"vsFlat", "psFlat", nullptr},
        {"vsFlat", "psTwo", "pixel function `psTwo' takes (vec2, float) but vertex function `vsFlat' puts out (noperspective vec2, float)"},
        {"vsFlatInput", "psTwo", "vertex function `vsFlatInput' input `p' has an interpolation qualifier (outputs only)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex + std::string(" / ") + c.pixel);
        std::string text = functions + "technique tBlend {\n pass P2 {\n  VertexShader = compile vs_2_0 " +
                           c.vertex + "();\n  PixelShader = compile ps_2_0 " + c.pixel + "();\n } }\n";
        Parsed parsed = parse(text, "pair.fx");
        // Even the pairs that do not fit must parse, because matching them is left to
        // checkPassFunctions() below.
        ASSERT_TRUE(parsed.ok) << parsed.messages;
        // A fresh collector, so its text holds only what the check itself reports.
        EffectMessages messages("pair.fx");
        const TechniqueDecl& technique = parsed.effect.techniques[0];
        bool ok = checkPassFunctions(parsed.effect, technique, technique.passes[0], messages);
        EXPECT_EQ(ok, c.says == nullptr);
        // A valid pair has no message to look for, and says is null, which must not reach find().
        if (!c.says) continue;
        EXPECT_NE(messages.text().find(c.says), std::string::npos) << messages.text();
        EXPECT_NE(messages.text().find("technique `tBlend', pass P2"), std::string::npos)
            << messages.text();
    }
}

TEST(EffectParse, CompilerLogsAreRewrittenToTheFilesLines) {
    EffectMessages messages("water.fx");
    // The last field, 40, is the line of the pass. Messages that cannot be placed in the file's
    // own text are put there, at column 1, with technique, pass and stage named in front.
    CompileContext context{"vertex main", "vsQuad", "tCopy", "P0", 40};
    messages.compilerLog("0:12(5): error: `x' undeclared\n"
                         "0:3(9): warning: `v' used uninitialized\n"
                         "0:1000002(17): error: no matching function for call to `vsQuad(vec3)'\n"
                         "0:12(5): error: `x' undeclared\n",
                         context);
    CompileContext link{"program", "", "tCopy", "P0", 40};
    messages.compilerLog("error: vertex shader output `fx_varying0' not read\n", link);
    messages.compilerLog("0:7(2): error: unexpected `\x7f\xc3'\n", context);
    EXPECT_EQ(messages.text(),
              "water.fx(12,5): error: `x' undeclared\n"
              "water.fx(3,9): warning: `v' used uninitialized\n"
              "water.fx(40,1): error: technique `tCopy', pass P0, generated vertex main calling "
              "`vsQuad': no matching function for call to `vsQuad(vec3)'\n"
              "water.fx(40,1): error: technique `tCopy', pass P0, program: vertex shader output "
              "`fx_varying0' not read\n"
              "water.fx(7,2): error: unexpected `\\x7f\\xc3'\n");
}

TEST(EffectHandles, HandlesAreResolvedByAddressAndNamesByLookup) {
    // The index in each list is the number that find() gives back. The name fScale is in both
    // lists, so a lookup that mixed up the two kinds would show.
    EffectHandles handles({"fScale", "tHeight"}, {"tCopy", "fScale"});
    D3DXHANDLE scale = handles.handle(HandleKind::Parameter, 0);
    D3DXHANDLE height = handles.handle(HandleKind::Parameter, 1);
    D3DXHANDLE copy = handles.handle(HandleKind::Technique, 0);
    ASSERT_NE(scale, nullptr);
    // A handle points at the stored name itself, so it can be read as a string as well as compared
    // by address.
    EXPECT_STREQ(scale, "fScale");
    EXPECT_STREQ(copy, "tCopy");
    EXPECT_EQ(handles.find(HandleKind::Parameter, scale), 0);
    EXPECT_EQ(handles.find(HandleKind::Parameter, height), 1);
    EXPECT_EQ(handles.find(HandleKind::Technique, copy), 0);
    // Names that are not handles: looked up, each in its own kind.
    std::string name = "tHeight";
    // name has its own copy of the characters at another address, so only comparing the text can
    // find it.
    EXPECT_EQ(handles.find(HandleKind::Parameter, name.c_str()), 1);
    // As plain text fScale is technique 1. The same text given through the parameter handle is
    // turned down below, so the address is judged before the text.
    EXPECT_EQ(handles.find(HandleKind::Technique, "fScale"), 1);
    // A handle of the other kind, a pointer into a name, unknown names and null.
    EXPECT_EQ(handles.find(HandleKind::Technique, scale), -1);
    EXPECT_EQ(handles.find(HandleKind::Parameter, copy), -1);
    EXPECT_EQ(handles.find(HandleKind::Parameter, scale + 1), -1);
    // The names differ only in the case of one letter, so the comparison must heed case.
    EXPECT_EQ(handles.find(HandleKind::Parameter, "fscale"), -1);
    EXPECT_EQ(handles.find(HandleKind::Parameter, nullptr), -1);
    // Two parameters have indices 0 and 1; the first index past them gives null.
    EXPECT_EQ(handles.handle(HandleKind::Parameter, 2), nullptr);
}
