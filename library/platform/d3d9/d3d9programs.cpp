// The device's programs for effects: compiling, linking and deleting GLSL
// programs, their uniforms, the program of the following draws, and texture
// units with sampler objects. Uploads and bindings touch GL only on change.
#include <algorithm>

#include "d3d9device.h"
#include "d3d9state.h"
#include "gl_program.h"

namespace ondivex {

namespace {

// Finishes a compile or link: appends the object's info log and returns the
// object, or deletes it and returns 0 when its status says it failed. Shaders
// and programs have queries of the same form.
GLuint finished(GLuint object, GLenum status, void (*getInteger)(GLuint, GLenum, GLint*),
                void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), void (*destroy)(GLuint),
                std::string* log) {
    // done starts as GL_FALSE so that a query which writes nothing, as for object 0 after a failed
    // create, counts as a failure. GL ignores the deletion of name 0.
    GLint done = GL_FALSE, length = 0;
    getInteger(object, status, &done);
    getInteger(object, GL_INFO_LOG_LENGTH, &length);
    // GL's log length includes the terminating null, so a length of 1 is an empty log. written
    // leaves the null out, and the substr cuts it from the appended text. Warnings of a successful
    // build are appended too.
    if (length > 1 && log) {
        std::string text((size_t)length, '\0');
        GLsizei written = 0;
        getLog(object, length, &written, &text[0]);
        *log += text.substr(0, (size_t)written);
    }
    if (done == GL_TRUE) return object;
    destroy(object);
    return 0;
}

}  // namespace

// Returns 0 on failure, with the shader already deleted. The null length array makes GL read
// source up to its terminating null.
GLuint compileGLShader(GLenum kind, const char* source, std::string* log) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return finished(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader,
                    log);
}

GLuint linkGLProgram(GLuint vertexShader, GLuint fragmentShader, std::string* log) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // A linked program no longer needs its shaders. Detaching them lets a later glDeleteShader
    // free them at once; an attached shader would only be marked for deletion.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    return finished(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram,
                    log);
}

// Each step runs only if the one before gave a nonzero name, so a vertex shader that fails to
// compile also skips the fragment shader and the link. The shaders are deleted on every path,
// because a linked program does not depend on them.
GLuint buildGLProgram(const char* vertexSource, const char* fragmentSource, std::string* log) {
    GLuint vertex = compileGLShader(GL_VERTEX_SHADER, vertexSource, log);
    GLuint fragment = vertex ? compileGLShader(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
    GLuint program = fragment ? linkGLProgram(vertex, fragment, log) : 0;
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

GLuint_t IDirect3DDevice9::compileShader(ShaderStage stage, const std::string& source,
                                         std::string* log) {
    boundState();
    return compileGLShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                           source.c_str(), log);
}

void IDirect3DDevice9::deleteShader(GLuint_t shader) {
    boundState();
    if (shader) glDeleteShader(shader);
}

GLuint_t IDirect3DDevice9::linkProgram(GLuint_t vertexShader, GLuint_t fragmentShader,
                                       std::string* log) {
    boundState();
    return linkGLProgram(vertexShader, fragmentShader, log);
}

// Name 0 is ignored. The state forgets the program because GL may reuse the name: if it stayed
// cached, bindProgramForUpload would take a new program of that name for the current one and skip
// glUseProgram.
void IDirect3DDevice9::deleteProgram(GLuint_t program) {
    if (!program) return;
    boundState().forgetProgram(program);
    glDeleteProgram(program);
}

std::vector<IDirect3DDevice9::ProgramUniform> IDirect3DDevice9::activeUniforms(GLuint_t program) {
    boundState();
    GLint count = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<ProgramUniform> uniforms;
    // One buffer serves all the names. It has at least one character, so &name[0] is valid even
    // when the program has no uniforms and longest is 0.
    std::string name((size_t)std::max(longest, 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, (GLuint)i, (GLsizei)name.size(), &length, &size, &type, &name[0]);
        // length leaves out the terminating null. The cut also drops what a longer, earlier name
        // left in the buffer.
        std::string uniform = name.substr(0, (size_t)length);
        GLint location = glGetUniformLocation(program, uniform.c_str());
        if (location >= 0) uniforms.push_back({uniform, location});  // not in a uniform block
    }
    return uniforms;
}

unsigned IDirect3DDevice9::programTextureUnits() const { return state_->programTextureUnits; }

// glUniform calls write to the current program, so each setter comes through here first. Because
// the name is recorded, a run of uploads to one program costs a single glUseProgram.
void IDirect3DDevice9::bindProgramForUpload(GLuint_t program) {
    D3DDeviceState& s = boundState();
    if (s.applied.program == program) return;
    glUseProgram(program);
    s.applied.program = program;
}

// count is the number of components of one vector, not of array elements: 3 uploads one vec3 from
// values[0] to values[2]. A count outside 1 to 4 uploads nothing, though the program is still made
// current.
void IDirect3DDevice9::setUniformFloats(GLuint_t program, int location, const float* values,
                                        int count) {
    bindProgramForUpload(program);
    switch (count) {
        case 1: glUniform1fv(location, 1, values); break;
        case 2: glUniform2fv(location, 1, values); break;
        case 3: glUniform3fv(location, 1, values); break;
        case 4: glUniform4fv(location, 1, values); break;
        default: break;
    }
}

// GL_TRUE makes GL read the array row by row. rowMajor[12] to [14] thus become the start of the
// fourth row, where `v * m` scales them by v.w and adds them, as a row-vector translation needs.
void IDirect3DDevice9::setUniformMatrix(GLuint_t program, int location, const float rowMajor[16]) {
    bindProgramForUpload(program);
    // Transposed: GLSL's `v * m` with the transposed columns is the row-vector product.
    glUniformMatrix4fv(location, 1, GL_TRUE, rowMajor);
}

// Sampler uniforms are set this way too; for them the value is the texture unit's index, not a
// texture name.
void IDirect3DDevice9::setUniformInt(GLuint_t program, int location, int value) {
    bindProgramForUpload(program);
    glUniform1i(location, value);
}

// Only records the name, without a GL call. forgetProgram sets it back to 0 when that program is
// deleted.
void IDirect3DDevice9::setDrawProgram(GLuint_t program) { state_->programOverride = program; }

void IDirect3DDevice9::bindTextureUnit(unsigned unit, const IDirect3DBaseTexture9* texture,
                                       GLuint_t sampler) {
    D3DDeviceState& s = boundState();
    // Units from kUploadUnit up are refused, because bindForUpload rebinds that unit for its own
    // use.
    if (unit >= kUploadUnit) return;
    GLuint name = texture ? texture->glName() : 0;
    GLenum target = texture ? texture->glTarget() : GL_TEXTURE_2D;
    if (s.applied.unitTexture[unit] != name || s.applied.unitTarget[unit] != target) {
        if (s.applied.activeUnit != unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            s.applied.activeUnit = unit;
        }
        // A unit holds one texture per target; clear the other kind's binding.
        if (s.applied.unitTarget[unit] && s.applied.unitTarget[unit] != target)
            glBindTexture(s.applied.unitTarget[unit], 0);
        // glBindTexture acts on the active unit, which is why the unit was selected above. A null
        // texture arrives here as name 0 on the 2D target and so unbinds the unit.
        glBindTexture(target, name);
        s.applied.unitTexture[unit] = name;
        s.applied.unitTarget[unit] = target;
    }
    // The sampler is tracked apart from the texture, so changing one does not resend the other.
    // glBindSampler takes the plain unit index and does not depend on the active unit.
    if (s.applied.unitSampler[unit] != sampler) {
        glBindSampler(unit, sampler);
        s.applied.unitSampler[unit] = sampler;
    }
}

// Returns the one sampler object for a combination of filters and address modes, creating it on
// first use. Callers share it, so its parameters must not be changed afterwards.
GLuint_t IDirect3DDevice9::samplerObject(DWORD minFilter, DWORD magFilter, DWORD addressU,
                                         DWORD addressV) {
    // Both lambdas turn any input into a valid table index. Filters other than linear and point
    // become 0, and an address mode outside 1 to 4, such as 0 or 5, becomes wrap.
    auto filterIndex = [](DWORD f) { return f == D3DTEXF_LINEAR ? 2u : f == D3DTEXF_POINT ? 1u : 0u; };
    auto addressIndex = [](DWORD a) { return a >= 1 && a <= 4 ? a : (DWORD)D3DTADDRESS_WRAP; };
    unsigned mi = filterIndex(minFilter), ma = filterIndex(magFilter);
    DWORD au = addressIndex(addressU), av = addressIndex(addressV);
    // This is a reference into the table, so glGenSamplers below stores the new name straight into
    // the cache. 0 marks a combination not made yet.
    GLuint& sampler = boundState().samplers[mi][ma][au][av];
    if (sampler) return sampler;
    auto glFilter = [](unsigned index) { return index == 2 ? GL_LINEAR : GL_NEAREST; };
    auto glAddress = [](DWORD a) {
        switch (a) {
            case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
            default: return GL_REPEAT;
        }
    };
    glGenSamplers(1, &sampler);
    // A new sampler's default minification filter reads mipmaps, while textures here report a
    // single level. Both filters set here read the base level only; indices 0 and 1 both give
    // nearest.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, glFilter(mi));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, glFilter(ma));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddress(au));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddress(av));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, glAddress(au));
    return sampler;
}

}  // namespace ondivex
