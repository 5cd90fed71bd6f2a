/*
 * Turns an effect's techniques into linked GL programs, one per pass, and keeps their uniforms in
 * step with the parameter values. buildPassPrograms compiles the shader functions, links the
 * passes and has bindInterface record which parameters a program uses. uploadChangedUniforms later
 * walks those records and sends the values whose version has changed. Programs are removed through
 * deletePassProgram, so that the device is told as well.
 */
#include "effect_program.h"

#include <algorithm>
#include <map>

#include "platform/d3d9/gl.h"

namespace {

// Passes the log on even after success, so warnings are reported. On failure *shader is 0, so the
// caller's cache holds no deleted name.
bool compileShader(GLenum stage, const std::string& source, const CompileContext& context,
                   EffectMessages& messages, GLuint* shader) {
    *shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(*shader, 1, &text, nullptr);
    glCompileShader(*shader);
    GLint compiled = GL_FALSE, logLength = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &compiled);
    glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &logLength);
    // The length includes the terminating zero, so 1 means an empty log.
    if (logLength > 1) {
        std::string log(logLength, '\0');
        glGetShaderInfoLog(*shader, logLength, nullptr, &log[0]);
        messages.compilerLog(log.c_str(), context);
    }
    if (compiled == GL_TRUE) return true;
    if (logLength <= 1) messages.compilerLog("error: the shader does not compile", context);
    glDeleteShader(*shader);
    *shader = 0;
    return false;
}

GLuint linkProgram(GLuint vertexShader, GLuint fragmentShader, const CompileContext& context,
                   EffectMessages& messages) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // A linked program no longer needs its shaders, and detaching lets them be freed as soon as
    // buildPassPrograms deletes them.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    GLint linked = GL_FALSE, logLength = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 1) {
        std::string log(logLength, '\0');
        glGetProgramInfoLog(program, logLength, nullptr, &log[0]);
        messages.compilerLog(log.c_str(), context);
    }
    if (linked == GL_TRUE) return program;
    if (logLength <= 1) messages.compilerLog("error: the program does not link", context);
    glDeleteProgram(program);
    return 0;
}

// Looks up the program's parameters and gives each sampler its texture unit.
bool bindInterface(PassProgram& pass, const EffectDescription& effect, const CompileContext& context,
                   EffectMessages& messages) {
    GLint maxUnits = 0, previous = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    maxUnits = std::min(maxUnits, (GLint)kUploadUnit);  // the device keeps that unit for itself
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    // glUniform1i needs the program in use; both exits put the previous one back, so the caller's
    // binding is unchanged.
    glUseProgram(pass.program);
    for (uint32_t i = 0; i < effect.parameters.size(); ++i) {
        GLint location = glGetUniformLocation(pass.program, effect.parameters[i].name.c_str());
        if (location < 0) continue;  // not used by this pass
        if (!isSamplerType(effect.parameters[i].type)) {
            // The index i is kept because uploadChangedUniforms looks parameters up by it, so the
            // array given there must follow the order of effect.parameters.
            pass.uniforms.push_back({i, location, 0});
            continue;
        }
        // Units are handed out densely per pass: if parameters 1 and 4 are the samplers in use,
        // they get units 0 and 1, whatever lies between.
        unsigned unit = (unsigned)pass.samplers.size();
        if ((GLint)unit >= maxUnits) {
            messages.compilerLog("error: more samplers than the " + std::to_string(maxUnits) +
                                     " texture units",
                                 context);
            glUseProgram(previous);
            return false;
        }
        glUniform1i(location, (GLint)unit);
        pass.samplers.push_back({i, unit});
    }
    glUseProgram(previous);
    return true;
}

// glUniform writes to the program GL has in use, while the device binds the
// program of a pass only at its next draw: bind it now, through the device's
// record of what GL holds so that the draw does not bind it again.
}  // namespace

bool buildPassPrograms(IDirect3DDevice9* device, const EffectDescription& effect,
                       const std::vector<EffectMacro>& macros, EffectMessages& messages,
                       std::vector<std::vector<PassProgram>>* programs) {
    // Keyed by function name, so passes naming the same function share one shader; its compiler
    // messages carry the context of the first pass that used it.
    std::map<std::string, GLuint> vertexShaders, fragmentShaders;
    programs->assign(effect.techniques.size(), {});
    bool ok = true;
    for (size_t t = 0; ok && t < effect.techniques.size(); ++t) {
        const TechniqueDecl& technique = effect.techniques[t];
        for (const PassDecl& pass : technique.passes) {
            if (!checkPassFunctions(effect, technique, pass, messages)) {
                ok = false;
                break;
            }
            CompileContext context{"vertex main", pass.vertexFunction, technique.name, pass.name,
                                   pass.line};
            // operator[] inserts 0 for a new name, which marks the function as not yet compiled.
            // References into a std::map survive later insertions.
            GLuint& vertexShader = vertexShaders[pass.vertexFunction];
            if (!vertexShader &&
                !compileShader(GL_VERTEX_SHADER,
                               vertexStageSource(effect, macros, *effect.function(pass.vertexFunction)),
                               context, messages, &vertexShader)) {
                ok = false;
                break;
            }
            context.what = "fragment main";
            context.function = pass.pixelFunction;
            GLuint& fragmentShader = fragmentShaders[pass.pixelFunction];
            if (!fragmentShader &&
                !compileShader(GL_FRAGMENT_SHADER,
                               fragmentStageSource(effect, macros, *effect.function(pass.pixelFunction)),
                               context, messages, &fragmentShader)) {
                ok = false;
                break;
            }
            context.what = "program";
            context.function.clear();
            PassProgram program;
            program.program = linkProgram(vertexShader, fragmentShader, context, messages);
            (*programs)[t].push_back(program);
            // The entry is already in the list here, so a failure is cleaned up with the rest
            // below.
            if (!program.program || !bindInterface((*programs)[t].back(), effect, context, messages)) {
                ok = false;
                break;
            }
        }
    }
    // Deletion waits until the passes are linked, since a later one may reuse a shader. A 0 left
    // by a failed compile is ignored by glDeleteShader.
    for (auto& entry : vertexShaders) glDeleteShader(entry.second);
    for (auto& entry : fragmentShaders) glDeleteShader(entry.second);
    // All or nothing: one failing pass also removes the programs built before it.
    if (!ok) {
        for (auto& technique : *programs)
            for (PassProgram& program : technique) deletePassProgram(device, program);
        programs->clear();
    }
    return ok;
}

void deletePassProgram(IDirect3DDevice9* device, PassProgram& program) {
    if (program.program) {
        // The device is told first, since GL may give the freed number to a new program.
        device->forgetProgram(program.program);
        glDeleteProgram(program.program);
    }
    program = PassProgram();
}

// Versions are tracked per slot, so a parameter shared by two passes is sent to both programs
// after a change. With parameter version 3 and slot version 2 the value is sent and 3 stored; the
// next call skips it.
void uploadChangedUniforms(IDirect3DDevice9* device, PassProgram& program,
                           const EffectParameter* parameters) {
    bool bound = false;
    for (UniformSlot& slot : program.uniforms) {
        const EffectParameter& parameter = parameters[slot.parameter];
        if (parameter.version == slot.uploadedVersion) continue;
        slot.uploadedVersion = parameter.version;
        // Binding waits for the first changed value, so a call with nothing to send leaves the
        // binding alone.
        if (!bound) {
            device->bindProgramForUpload(program.program);
            bound = true;
        }
        const float* v = parameter.values;
        switch (parameter.type) {
            case ParameterType::Float: glUniform1f(slot.location, v[0]); break;
            case ParameterType::Vec2: glUniform2fv(slot.location, 1, v); break;
            case ParameterType::Vec3: glUniform3fv(slot.location, 1, v); break;
            case ParameterType::Vec4: glUniform4fv(slot.location, 1, v); break;
            // Transposed, so that the shader's `v * m` is the program's v · M.
            case ParameterType::Mat4: glUniformMatrix4fv(slot.location, 1, GL_TRUE, v); break;
            case ParameterType::Int: glUniform1i(slot.location, parameter.intValue); break;
            // bindInterface puts samplers in their own list, so these cases have nothing to send.
            case ParameterType::Sampler2D:
            case ParameterType::SamplerCube: break;
        }
    }
}
