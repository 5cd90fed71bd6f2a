/*
 * Builds one linked program for each pass and later keeps its uniform values current.
 * buildPassPrograms walks techniques and passes in file order, checks a pass's functions, compiles
 * its two shaders or reuses them by function name, links them, and has bindInterface sort the
 * active uniforms into value slots and sampler slots. uploadChangedUniforms later works from the
 * value slots alone, so the parameter array it gets must have the same order as the effect's
 * parameters. A failure at any step ends the build and deletes the programs made so far.
 */
#include "effect_program.h"

#include <algorithm>
#include <map>

namespace ondivex {

namespace {

using ShaderStage = IDirect3DDevice9::ShaderStage;

// Success is judged by a nonzero handle, not by an empty log: a log that comes with a valid handle
// is passed on and the compile still counts. A zero handle without a log gets a generic error, so
// that a failure always leaves a message.
bool compileShader(IDirect3DDevice9* device, ShaderStage stage, const std::string& source,
                   const CompileContext& context, EffectMessages& messages, GLuint_t* shader) {
    std::string log;
    *shader = device->compileShader(stage, source, &log);
    if (!log.empty()) messages.compilerLog(log, context);
    if (*shader) return true;
    if (log.empty()) messages.compilerLog("error: the shader does not compile", context);
    return false;
}

// Returns 0 on failure, which the caller must test; a log is reported whether or not the link
// succeeded.
GLuint_t linkProgram(IDirect3DDevice9* device, GLuint_t vertexShader, GLuint_t fragmentShader,
                     const CompileContext& context, EffectMessages& messages) {
    std::string log;
    GLuint_t program = device->linkProgram(vertexShader, fragmentShader, &log);
    if (!log.empty()) messages.compilerLog(log, context);
    if (!program && log.empty()) messages.compilerLog("error: the program does not link", context);
    return program;
}

// Finds the parameters among the uniforms the program uses and gives each
// sampler its texture unit: its index, in the file's order, among the
// program's samplers.
bool bindInterface(IDirect3DDevice9* device, PassProgram& pass, const EffectDescription& effect,
                   const CompileContext& context, EffectMessages& messages) {
    std::vector<UniformSlot> used;
    for (const IDirect3DDevice9::ProgramUniform& uniform : device->activeUniforms(pass.program)) {
        auto found = effect.parameterIndex.find(uniform.name);
        // A uniform whose name is not a parameter of the effect is skipped without a message. A
        // new slot starts with uploadedVersion 0, so its first upload happens once the parameter's
        // version differs from 0.
        if (found != effect.parameterIndex.end())
            used.push_back({(uint32_t)found->second, uniform.location, 0});
    }
    // Sorting by parameter index makes the units independent of the order in which the device
    // lists uniforms. With samplers at parameters 5 and 2 and a float at 3, the float goes to
    // pass.uniforms, sampler 2 gets unit 0 and sampler 5 gets unit 1.
    std::sort(used.begin(), used.end(),
              [](const UniformSlot& a, const UniformSlot& b) { return a.parameter < b.parameter; });
    const unsigned units = device->programTextureUnits();
    for (const UniformSlot& slot : used) {
        if (!isSamplerType(effect.parameters[slot.parameter].type)) {
            pass.uniforms.push_back(slot);
            continue;
        }
        const unsigned unit = (unsigned)pass.samplers.size();
        // Units count from 0, so with 16 of them the seventeenth sampler would get unit 16 and is
        // refused.
        if (unit >= units) {
            messages.compilerLog(
                "error: more samplers than the " + std::to_string(units) + " texture units",
                context);
            return false;
        }
        // The unit is written into the program once, here; drawing code only has to put the
        // texture on the unit recorded in the slot.
        device->setUniformInt(pass.program, slot.location, (int)unit);
        pass.samplers.push_back({slot.parameter, unit});
    }
    return true;
}

}  // namespace

bool buildPassPrograms(IDirect3DDevice9* device, const EffectDescription& effect,
                       const std::vector<EffectMacro>& macros, EffectMessages& messages,
                       std::vector<std::vector<PassProgram>>* programs) {
    std::map<std::string, GLuint_t> vertexShaders, fragmentShaders;
    // One list per technique exists from the start, so programs[t] is valid even for a technique
    // without passes.
    programs->assign(effect.techniques.size(), {});
    bool ok = true;
    for (size_t t = 0; ok && t < effect.techniques.size(); ++t) {
        const TechniqueDecl& technique = effect.techniques[t];
        for (const PassDecl& pass : technique.passes) {
            // Must come first: the results of effect.function() are dereferenced below without a
            // test of their own.
            if (!checkPassFunctions(effect, technique, pass, messages)) {
                ok = false;
                break;
            }
            CompileContext context{"vertex main", pass.vertexFunction, technique.name, pass.name,
                                   pass.line};
            // A name seen for the first time gets a 0 entry, which means not compiled yet. The
            // reference lets compileShader store the handle straight into the map, where later
            // passes with the same function find it.
            GLuint_t& vertexShader = vertexShaders[pass.vertexFunction];
            if (!vertexShader &&
                !compileShader(device, ShaderStage::Vertex,
                               vertexStageSource(effect, macros, *effect.function(pass.vertexFunction)),
                               context, messages, &vertexShader)) {
                ok = false;
                break;
            }
            context.what = "fragment main";
            context.function = pass.pixelFunction;
            GLuint_t& fragmentShader = fragmentShaders[pass.pixelFunction];
            if (!fragmentShader &&
                !compileShader(device, ShaderStage::Fragment,
                               fragmentStageSource(effect, macros, *effect.function(pass.pixelFunction)),
                               context, messages, &fragmentShader)) {
                ok = false;
                break;
            }
            context.what = "program";
            context.function.clear();
            PassProgram program;
            // The program is stored before it is tested, so the cleanup at the end also reaches
            // one that linked but failed in bindInterface.
            program.program = linkProgram(device, vertexShader, fragmentShader, context, messages);
            (*programs)[t].push_back(program);
            if (!program.program ||
                !bindInterface(device, (*programs)[t].back(), effect, context, messages)) {
                ok = false;
                break;
            }
        }
    }
    // Shaders are needed only for linking, so they are deleted after success and failure alike.
    for (auto& entry : vertexShaders) device->deleteShader(entry.second);
    for (auto& entry : fragmentShaders) device->deleteShader(entry.second);
    if (!ok) {
        for (auto& technique : *programs)
            for (PassProgram& program : technique) deletePassProgram(device, program);
        programs->clear();
    }
    return ok;
}

void deletePassProgram(IDirect3DDevice9* device, PassProgram& program) {
    device->deleteProgram(program.program);
    // Drops the slots together with the handle, since their locations mean nothing without the
    // program.
    program = PassProgram();
}

void uploadChangedUniforms(IDirect3DDevice9* device, PassProgram& program,
                           const EffectParameter* parameters) {
    for (UniformSlot& slot : program.uniforms) {
        const EffectParameter& parameter = parameters[slot.parameter];
        // Tests for a difference, not for a larger number. The version is kept per slot, so two
        // programs that use the same parameter each get their own upload.
        if (parameter.version == slot.uploadedVersion) continue;
        slot.uploadedVersion = parameter.version;
        const float* v = parameter.values;
        switch (parameter.type) {
            case ParameterType::Float: device->setUniformFloats(program.program, slot.location, v, 1); break;
            case ParameterType::Vec2: device->setUniformFloats(program.program, slot.location, v, 2); break;
            case ParameterType::Vec3: device->setUniformFloats(program.program, slot.location, v, 3); break;
            case ParameterType::Vec4: device->setUniformFloats(program.program, slot.location, v, 4); break;
            case ParameterType::Mat4: device->setUniformMatrix(program.program, slot.location, v); break;
            case ParameterType::Int: device->setUniformInt(program.program, slot.location, parameter.intValue); break;
            // bindInterface puts samplers in their own list, so these cases only complete the
            // switch.
            case ParameterType::Sampler2D:
            case ParameterType::SamplerCube: break;
        }
    }
}

}  // namespace ondivex
