// The programs of an effect's passes: compiling and linking them at load
// through the device, and uploading the parameter values a pass uses when
// they have changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effect_glsl.h"
#include "platform/d3d9/d3d9device.h"

namespace ondivex {

// A parameter's current value. `version` grows with every change, so a pass
// knows without comparing values whether its program holds the latest one.
struct EffectParameter {
    ParameterType type = ParameterType::Float;
    uint32_t version = 0;
    float values[16] = {};  // float, vectors and the matrix (row-major)
    int intValue = 0;
    IDirect3DBaseTexture9* texture = nullptr;  // samplers: a reference is held
    GLuint_t sampler = 0;                      // samplers: the sampler object of its sampler_state
};

struct UniformSlot {
    uint32_t parameter;        // index into the effect's parameters
    int location;
    uint32_t uploadedVersion;  // the parameter version the program holds
};

struct SamplerSlot {
    uint32_t parameter;
    unsigned unit;  // fixed at link time: its index among the program's samplers
};

struct PassProgram {
    GLuint_t program = 0;
    std::vector<UniformSlot> uniforms;  // the parameters the program uses
    std::vector<SamplerSlot> samplers;
};

// Compiles and links every pass; programs[t][p] belongs to pass p (in file
// order) of technique t. A function's shader is compiled once for all passes
// that use it. On failure, nothing is left allocated and `messages` says why;
// warnings of successful compiles are added to `messages` too.
bool buildPassPrograms(IDirect3DDevice9* device, const EffectDescription& effect,
                       const std::vector<EffectMacro>& macros, EffectMessages& messages,
                       std::vector<std::vector<PassProgram>>* programs);

// Deletes the program through the device, which forgets it.
void deletePassProgram(IDirect3DDevice9* device, PassProgram& program);

// Uploads every parameter of `program` whose value changed since the program
// last received it; asks nothing of the device when none did.
void uploadChangedUniforms(IDirect3DDevice9* device, PassProgram& program,
                           const EffectParameter* parameters);

}  // namespace ondivex
