// The GLSL sources of a pass: the shared code of the effect, compiled once as
// a vertex and once as a fragment shader, each with a generated main that
// calls the pass's function.
//
// Vertex function: vec4 f(vec3 position[, vec2 texCoord][, vec4 diffuse][, out T v ...]).
// Its in parameters bind, in order, to attribute locations 0, 1 and 2; its out
// parameters become the varyings. The generated main flips y (clip y = +1 is
// the top row) and maps z from 0..w to GL's -w..w.
// Pixel function: vec4 g(T v ...[, out vec4 c1[, out vec4 c2[, out vec4 c3]]])
// taking the vertex function's outs in order; its result is the colour at
// output location 0 (render target 0), out parameter k the colour at location k.
#pragma once

#include <string>
#include <vector>

#include "effect_description.h"
#include "effect_messages.h"

namespace ondivex {

struct EffectMacro {
    std::string name;
    std::string definition;
};

// Checks that the pass's functions are defined and fit together; reports
// errors naming the functions, the technique and the pass.
bool checkPassFunctions(const EffectDescription& effect, const TechniqueDecl& technique,
                        const PassDecl& pass, EffectMessages& messages);

// Sources for functions that passed checkPassFunctions.
std::string vertexStageSource(const EffectDescription& effect, const std::vector<EffectMacro>& macros,
                              const FunctionSignature& vertexFunction);
std::string fragmentStageSource(const EffectDescription& effect,
                                const std::vector<EffectMacro>& macros,
                                const FunctionSignature& pixelFunction);

}  // namespace ondivex
