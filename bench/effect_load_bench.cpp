// Reading an effect file: the loader's own work (scan, parse, handles) on files
// with many uniforms or many functions, which must grow in proportion to the
// file's size. The GL compiler's time is not included.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/library_names.h"
#include "platform/d3dx9/effect_handles.h"
#include "platform/d3dx9/effect_parser.h"

namespace {

// The fixed tail of both generated texts; its one technique keeps the technique list non-empty at
// each size.
const char kPass[] =
    "vec4 vsQuad(vec3 position) { return vec4(position, 1.0); }\n"
    "vec4 psOne() { return vec4(1.0); }\n"
    "technique tOne { pass P0 { VertexShader = compile vs_2_0 vsQuad(); "
    "PixelShader = compile ps_2_0 psOne(); } }\n";

std::string manyUniforms(int count) {
    std::string text;
    // A count of 2 gives fValue0 and fValue1, one declaration a line, so the text grows in step
    // with the count.
    for (int i = 0; i < count; ++i) text += "uniform float fValue" + std::to_string(i) + ";\n";
    return text + kPass;
}

std::string manyFunctions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "float scaled" + std::to_string(i) + "(float x) { return 2.0 * x; }\n";
    return text + kPass;
}

void load(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // Messages, description and handles are made anew in each iteration, so building and
        // destroying them is part of the measured time.
        EffectMessages messages("bench.fx");
        EffectDescription description;
        if (!parseEffect(text, messages, &description)) {
            state.SkipWithError(messages.text().c_str());
            return;
        }
        std::vector<std::string> parameters, techniques;
        for (const ParameterDecl& p : description.parameters) parameters.push_back(p.name);
        for (const TechniqueDecl& t : description.techniques) techniques.push_back(t.name);
        EffectHandles handles(parameters, techniques);
        // manyFunctions declares no fValue0, so there the lookup is for an absent name; using the
        // result keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(handles.find(HandleKind::Parameter, "fValue0"));
    }
    // N is the number of generated declarations, not of bytes, and is what the linear fit is made
    // against.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_ManyUniforms(benchmark::State& state) { load(state, manyUniforms((int)state.range(0))); }
void BM_ManyFunctions(benchmark::State& state) { load(state, manyFunctions((int)state.range(0))); }

}  // namespace

// A multiplier of 2 fills in the powers of two between the limits: 12500, 16384, 32768, 65536 and
// 100000.
BENCHMARK(BM_ManyUniforms)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ManyFunctions)->RangeMultiplier(2)->Range(6250, 50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
