/*
 * Draws without an effect through one GLSL program that reproduces Direct3D's transform and first
 * texture stage. build must succeed first: it links the shaders and stores the uniform locations
 * that update writes to. Between calls the members record what was last uploaded, so unchanged
 * state is not sent again. The vertex shader converts Direct3D clip space to GL's: y is negated so
 * that the image's top row becomes GL's first row, and depth 0..w becomes -w..w, so z 0.25 at w 1
 * becomes -0.5.
 */
#include "fixed_function.h"

#include <cstdio>
#include <cstring>

namespace {

// Attribute locations shared with effect programs: 0 position, 1 texture
// coordinate, 2 diffuse colour. A missing attribute reads (0,0,0,1) for the
// position's w, (0,0) for the coordinate and white for the colour.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aDiffuse;
uniform mat4 uTransform;       // row-vector matrix uploaded as is: column-major reads its transpose
uniform int uPreTransformed;   // positions are pixels of the viewport, y down
uniform vec2 uViewportSize;
out vec2 vTexCoord;
out vec4 vDiffuse;
void main() {
    vec4 p;
    if (uPreTransformed != 0) {
        p = vec4(2.0 * aPosition.x / uViewportSize.x - 1.0,
                 1.0 - 2.0 * aPosition.y / uViewportSize.y, aPosition.z, 1.0);
    } else {
        p = uTransform * vec4(aPosition.xyz, 1.0);
    }
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
    vTexCoord = aTexCoord;
    vDiffuse = aDiffuse;
}
)";

// With no texture the texel is white, so modulating it with diffuse leaves diffuse unchanged.
// Arguments 0 and 1 both read diffuse, as no earlier stage supplies a current colour. A disabled
// colour operation also bypasses the alpha operation, and an operation outside 2 to 4 yields
// diffuse.
const char* kFragmentSource = R"(#version 330 core
uniform sampler2D uTexture;
uniform int uTextured;
uniform int uColorOp, uAlphaOp;      // 1 disable, 2 select arg 1, 3 select arg 2, 4 modulate
uniform ivec2 uColorArgs, uAlphaArgs; // 0 diffuse, 1 current, 2 texture
in vec2 vTexCoord;
in vec4 vDiffuse;
layout(location = 0) out vec4 fragColor;
vec4 argument(int which, vec4 texel) { return which == 2 ? texel : vDiffuse; }
vec4 combine(int op, ivec2 args, vec4 texel) {
    if (op == 2) return argument(args.x, texel);
    if (op == 3) return argument(args.y, texel);
    if (op == 4) return argument(args.x, texel) * argument(args.y, texel);
    return vDiffuse;
}
void main() {
    vec4 texel = uTextured != 0 ? texture(uTexture, vTexCoord) : vec4(1.0);
    vec4 color = combine(uColorOp, uColorArgs, texel);
    float alpha = uColorOp == 1 ? vDiffuse.a : combine(uAlphaOp, uAlphaArgs, texel).a;
    fragColor = vec4(color.rgb, alpha);
}
)";

// Returns 0 on failure, with the shader deleted; log is written in that case alone.
GLuint compile(GLenum kind, const char* source, char* log, size_t logSize) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glGetShaderInfoLog(shader, (GLsizei)logSize, nullptr, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool FixedFunctionProgram::build(char* log, size_t logSize) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexSource, log, logSize);
    // Skipped when the vertex shader failed, so that its message stays in log.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentSource, log, logSize) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // GL keeps an attached shader until its program is deleted, so these calls tie the shaders'
    // lifetime to the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        glGetProgramInfoLog(program_, (GLsizei)logSize, nullptr, log);
        destroy();
        return false;
    }
    transform_ = glGetUniformLocation(program_, "uTransform");
    preTransformed_ = glGetUniformLocation(program_, "uPreTransformed");
    viewportSize_ = glGetUniformLocation(program_, "uViewportSize");
    textured_ = glGetUniformLocation(program_, "uTextured");
    colorOp_ = glGetUniformLocation(program_, "uColorOp");
    colorArgs_ = glGetUniformLocation(program_, "uColorArgs");
    alphaOp_ = glGetUniformLocation(program_, "uAlphaOp");
    alphaArgs_ = glGetUniformLocation(program_, "uAlphaArgs");
    // glUniform1i writes to the program in use, so this one is bound briefly and the earlier
    // binding restored. The sampler then stays on texture unit 0.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glUseProgram((GLuint)previous);
    return true;
}

void FixedFunctionProgram::destroy() {
    if (program_) glDeleteProgram(program_);
    program_ = 0;
}

// The program must already be in use, because the glUniform calls act on the current one. The
// matrix has no cached copy: the caller's flag decides, so the first call must set it.
void FixedFunctionProgram::update(const D3DMATRIX& transform, bool transformChanged,
                                  bool preTransformed, float viewportWidth, float viewportHeight,
                                  bool textured, const DWORD stage0[8]) {
    if (transformChanged) glUniformMatrix4fv(transform_, 1, GL_FALSE, &transform.m[0][0]);
    if ((int)preTransformed != lastPreTransformed_) {
        lastPreTransformed_ = preTransformed;
        glUniform1i(preTransformed_, preTransformed);
    }
    if (viewportWidth != lastViewport_[0] || viewportHeight != lastViewport_[1]) {
        lastViewport_[0] = viewportWidth;
        lastViewport_[1] = viewportHeight;
        glUniform2f(viewportSize_, viewportWidth, viewportHeight);
    }
    if ((int)textured != lastTextured_) {
        lastTextured_ = textured;
        glUniform1i(textured_, textured);
    }
    // Eight words are compared but just 1 to 6 are sent, indexed by Direct3D's texture stage state
    // numbers: 1 is the colour operation, 2 and 3 its arguments, 4 to 6 the same for alpha.
    if (std::memcmp(stage0, lastStage_, sizeof lastStage_) != 0) {
        std::memcpy(lastStage_, stage0, sizeof lastStage_);
        glUniform1i(colorOp_, (GLint)stage0[1]);
        glUniform2i(colorArgs_, (GLint)stage0[2], (GLint)stage0[3]);
        glUniform1i(alphaOp_, (GLint)stage0[4]);
        glUniform2i(alphaArgs_, (GLint)stage0[5], (GLint)stage0[6]);
    }
}
