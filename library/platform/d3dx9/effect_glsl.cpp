/*
 * Checks that the two functions of a pass fit together, then writes the GLSL text of each stage
 * around the effect's shared code. checkPassFunctions has to succeed first, because the source
 * writers treat each parameter that is not an input as an output and test nothing again. Both
 * writers add the header, the shared code, one declaration per parameter and a main that calls the
 * function. The stages agree on varyings by position alone: the n-th vertex output and the n-th
 * pixel input get the same generated name.
 */
#include "effect_glsl.h"

namespace ondivex {

namespace {

// The error messages below spell this limit and the next one out as 3, so text and constants have
// to change together.
constexpr size_t kVertexAttributes = 3;  // position, texture coordinate, diffuse colour
constexpr size_t kExtraColourOutputs = 3;  // `out vec4' parameters: render targets 1 to 3

bool isIntegerType(const std::string& type) {
    // rfind with position 0 matches only at the start: "ivec3" is found, "vec3" is not.
    return type.rfind("int", 0) == 0 || type.rfind("ivec", 0) == 0 || type.rfind("uint", 0) == 0 ||
           type.rfind("uvec", 0) == 0;
}

std::string quoted(const std::string& text) { return "`" + text + "'"; }

std::string typeList(const std::vector<std::string>& types) {
    std::string text = "(";
    for (size_t i = 0; i < types.size(); ++i) text += (i ? ", " : "") + types[i];
    return text + ")";
}

// Types keep their interpolation qualifier, so the comparison with the pixel inputs covers
// qualifiers as well.
std::vector<std::string> outTypes(const FunctionSignature& function) {
    std::vector<std::string> types;
    for (const FunctionParameter& p : function.parameters)
        if (p.direction == ParameterDirection::Out) types.push_back(p.type);
    return types;
}

// The stage's define, FX_ENTRY_<function> for the stage's entry function (so
// that code only one pass needs can be left out of the others), the macros.
std::string header(const char* stageDefine, const std::string& entry,
                   const std::vector<EffectMacro>& macros) {
    // GLSL wants #version before anything else. #line numbers the line after it, so the stage
    // define is kMacroLineBase + 1, the entry define + 2 and the first macro + 3. Messages about
    // macros can thus be told from those about the effect's own code.
    std::string text = "#version 330 core\n#line " + std::to_string(kMacroLineBase + 1) + "\n";
    text += std::string("#define ") + stageDefine + " 1\n";
    text += "#define FX_ENTRY_" + entry + " 1\n";
    for (const EffectMacro& macro : macros) text += "#define " + macro.name + " " + macro.definition + "\n";
    // Restarts the count so that line numbers in the shared code start from 1.
    text += "#line 1\n";
    return text;
}

void appendSharedCode(std::string& text, const EffectDescription& effect) {
    text += effect.sharedCode;
    // A #line directive needs a line of its own. back() is valid even for empty shared code,
    // because the header already ends in a newline.
    if (text.back() != '\n') text += '\n';
    text += "#line " + std::to_string(kGeneratedLineBase + 1) + "\n";
}

std::string varying(size_t index) { return "fx_varying" + std::to_string(index); }

// The declaration of varying `index` of `type` for a stage's `storage` ("in"
// or "out"): its interpolation qualifier first, as GLSL 3.30 orders them;
// integers are never interpolated.
std::string varyingDeclaration(const char* storage, const std::string& type, size_t index) {
    // For "noperspective vec2" the space is at 13, so the qualifier is "noperspective " and the
    // bare type "vec2"; output 1 becomes "noperspective out vec2 fx_varying1;". A plain "ivec2"
    // input 0 becomes "flat in ivec2 fx_varying0;".
    const size_t space = type.find(' ');
    std::string qualifier = space == std::string::npos ? "" : type.substr(0, space + 1);
    const std::string bare = type.substr(qualifier.size());
    if (qualifier.empty() && isIntegerType(bare)) qualifier = "flat ";
    return qualifier + storage + " " + bare + " " + varying(index) + ";\n";
}

bool hasInterpolation(const FunctionParameter& p) { return p.type.find(' ') != std::string::npos; }

// Colour output k of the fragment stage, written to render target k.
std::string colourOutput(size_t k) { return "fx_colour" + std::to_string(k); }

// What is wrong with a parameter of a pixel function, which takes its inputs
// first and then up to three colour outputs; empty when nothing is.
// `outputs` counts the colour outputs so far.
std::string pixelParameterProblem(const FunctionParameter& p, size_t* outputs) {
    const std::string name = quoted(p.name);
    switch (p.direction) {
        case ParameterDirection::InOut:
            return "has an inout parameter " + name + " (inputs, then up to 3 `out vec4' colours)";
        case ParameterDirection::Out:
            // An exact match, so an output with an interpolation qualifier is refused as well.
            if (p.type != "vec4")
                return "has " + quoted("out " + p.type + " " + p.name) +
                       "; colour outputs are `out vec4'";
            // Counts first, then compares: the third output passes (3 > 3 is false) and the fourth
            // is refused.
            if (++*outputs > kExtraColourOutputs)
                return "has more than 3 colour outputs (render targets 1 to 3); " + name +
                       " is one too many";
            return "";
        case ParameterDirection::In:
            if (*outputs > 0)
                return "takes input " + name + " after a colour output; inputs come first";
            return "";
    }
    return "";
}

}  // namespace

// Stops at the first problem, so each call reports at most one error. Missing functions and
// mismatched types are placed at the pass's own lines, the others at the function or parameter
// concerned.
bool checkPassFunctions(const EffectDescription& effect, const TechniqueDecl& technique,
                        const PassDecl& pass, EffectMessages& messages) {
    std::string where = "technique " + quoted(technique.name) + ", pass " + pass.name + ": ";
    const FunctionSignature* vs = effect.function(pass.vertexFunction);
    const FunctionSignature* ps = effect.function(pass.pixelFunction);
    if (!vs) {
        messages.error(pass.vertexLine, 1,
                       where + "vertex function " + quoted(pass.vertexFunction) + " is not defined");
        return false;
    }
    if (!ps) {
        messages.error(pass.pixelLine, 1,
                       where + "pixel function " + quoted(pass.pixelFunction) + " is not defined");
        return false;
    }
    for (const FunctionSignature* f : {vs, ps}) {
        if (f->returnType != "vec4") {
            messages.error(f->line, 1, where + "function " + quoted(f->name) +
                                           " must return vec4, not " + f->returnType);
            return false;
        }
    }
    size_t inputs = 0;
    for (const FunctionParameter& p : vs->parameters) {
        if (p.direction == ParameterDirection::InOut) {
            messages.error(vs->line, 1, where + "vertex function " + quoted(vs->name) +
                                            " has an inout parameter " + quoted(p.name));
            return false;
        }
        if (p.direction == ParameterDirection::In && hasInterpolation(p)) {
            messages.error(p.line, p.column, where + "vertex function " + quoted(vs->name) +
                                                 " input " + quoted(p.name) +
                                                 " has an interpolation qualifier (outputs only)");
            return false;
        }
        // Only inputs are counted, because outputs take no attribute location and may stand
        // anywhere in the list.
        if (p.direction == ParameterDirection::In) ++inputs;
    }
    if (inputs == 0 || inputs > kVertexAttributes) {
        messages.error(vs->line, 1,
                       where + "vertex function " + quoted(vs->name) +
                           " must take 1 to 3 inputs (position[, texCoord][, diffuse]), not " +
                           std::to_string(inputs));
        return false;
    }
    std::vector<std::string> pixelInputs;
    size_t colourOutputs = 0;
    for (const FunctionParameter& p : ps->parameters) {
        const std::string problem = pixelParameterProblem(p, &colourOutputs);
        if (!problem.empty()) {
            messages.error(p.line, p.column,
                           where + "pixel function " + quoted(ps->name) + " " + problem);
            return false;
        }
        if (p.direction == ParameterDirection::In) pixelInputs.push_back(p.type);
    }
    // Compares length, order and exact spelling. Outputs (vec2, vec4) do not fit inputs (vec4,
    // vec2), nor does "noperspective vec2" fit "vec2".
    if (pixelInputs != outTypes(*vs)) {
        messages.error(pass.pixelLine, 1,
                       where + "pixel function " + quoted(ps->name) + " takes " +
                           typeList(pixelInputs) + " but vertex function " + quoted(vs->name) +
                           " puts out " + typeList(outTypes(*vs)));
        return false;
    }
    return true;
}

std::string vertexStageSource(const EffectDescription& effect, const std::vector<EffectMacro>& macros,
                              const FunctionSignature& vertexFunction) {
    std::string text = header("VERTEX_SHADER", vertexFunction.name, macros);
    appendSharedCode(text, effect);
    std::string arguments;
    size_t inputs = 0, outputs = 0;
    // Inputs and outputs are numbered separately while the arguments keep the declared order. For
    // f(vec3 a, out vec2 b, vec4 c) the call is f(fx_attribute0, fx_varying0, fx_attribute1). The
    // varying is passed straight as the out argument, so the function writes it directly.
    for (const FunctionParameter& p : vertexFunction.parameters) {
        if (!arguments.empty()) arguments += ", ";
        if (p.direction == ParameterDirection::In) {
            std::string name = "fx_attribute" + std::to_string(inputs);
            text += "layout(location = " + std::to_string(inputs) + ") in " + p.type + " " + name + ";\n";
            arguments += name;
            ++inputs;
        } else {
            text += varyingDeclaration("out", p.type, outputs);
            arguments += varying(outputs++);
        }
    }
    text += "void main()\n{\n";
    text += "    vec4 p = " + vertexFunction.name + "(" + arguments + ");\n";
    // With w = 1, z = 0 becomes -1, 0.5 becomes 0 and 1 becomes 1, while y = 1 becomes -1. w
    // itself is unchanged, so the perspective divide is not affected.
    text += "    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);\n}\n";
    return text;
}

std::string fragmentStageSource(const EffectDescription& effect,
                                const std::vector<EffectMacro>& macros,
                                const FunctionSignature& pixelFunction) {
    std::string text = header("FRAGMENT_SHADER", pixelFunction.name, macros);
    appendSharedCode(text, effect);
    std::string arguments;
    size_t inputs = 0, outputs = 0;
    for (const FunctionParameter& p : pixelFunction.parameters) {
        if (!arguments.empty()) arguments += ", ";
        if (p.direction == ParameterDirection::In) {
            text += varyingDeclaration("in", p.type, inputs);
            arguments += varying(inputs++);
        } else {
            // Raised before use, unlike the input counter: the first out parameter gets location 1
            // and fx_colour1, since location 0 belongs to the function's return value.
            ++outputs;
            text += "layout(location = " + std::to_string(outputs) + ") out vec4 " +
                    colourOutput(outputs) + ";\n";
            arguments += colourOutput(outputs);
        }
    }
    text += "layout(location = 0) out vec4 " + colourOutput(0) + ";\n";
    text += "void main()\n{\n";
    text += "    " + colourOutput(0) + " = " + pixelFunction.name + "(" + arguments + ");\n}\n";
    return text;
}

}  // namespace ondivex
