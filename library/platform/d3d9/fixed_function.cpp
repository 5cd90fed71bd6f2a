/*
 * Builds two GL programs for drawing without an effect, picks one for the present state and keeps
 * its uniforms up to date. The order is build once, then for each draw select, bind the program
 * returned, and update, since uniform uploads go to the bound program. Each program has its own
 * record of what was last uploaded, because GL stores uniforms per program; update compares
 * against that record and sends only the differences. All of it needs the GL context that owns the
 * programs to be current.
 */
#include "fixed_function.h"

#include "gl_program.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace ondivex {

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

// Alpha has its own operation, except that a disabled colour operation disables the stage as a
// whole and passes the diffuse alpha through. Without a texture the texel is white, so modulating
// with it leaves the diffuse colour unchanged.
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

// The texture's colour with the alpha of the white that stands in for a
// missing diffuse colour: what the general program computes for the colour
// operation "select the texture" with alpha disabled.
const char* kTextureCopySource = R"(#version 330 core
uniform sampler2D uTexture;
in vec2 vTexCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(uTexture, vTexCoord).rgb, 1.0); }
)";

}  // namespace

// On failure v->program is 0 and the locations keep their defaults. On success the record of
// uploads is still the initial one, so the first update sends everything.
bool FixedFunctionProgram::buildVariant(Variant* v, const char* fragmentSource, std::string* log) {
    v->program = buildGLProgram(kVertexSource, fragmentSource, log);
    if (!v->program) return false;
    // Names a program lacks (the copy has no stage operations) give -1,
    // which GL ignores in uploads.
    v->transform = glGetUniformLocation(v->program, "uTransform");
    v->preTransformed = glGetUniformLocation(v->program, "uPreTransformed");
    v->viewportSize = glGetUniformLocation(v->program, "uViewportSize");
    v->textured = glGetUniformLocation(v->program, "uTextured");
    v->colorOp = glGetUniformLocation(v->program, "uColorOp");
    v->colorArgs = glGetUniformLocation(v->program, "uColorArgs");
    v->alphaOp = glGetUniformLocation(v->program, "uAlphaOp");
    v->alphaArgs = glGetUniformLocation(v->program, "uAlphaArgs");
    // glUniform1i needs the program bound. The previous one is put back so that a caller's record
    // of the bound program stays true.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(v->program);
    // The sampler uniform is set once, here; both programs read the texture from unit 0, and
    // update never touches it.
    glUniform1i(glGetUniformLocation(v->program, "uTexture"), 0);
    glUseProgram((GLuint)previous);
    return true;
}

// Both programs or neither: if the second fails, the first is deleted too, so select cannot return
// half a pair.
bool FixedFunctionProgram::build(std::string* log) {
    if (buildVariant(&general_, kFragmentSource, log) &&
        buildVariant(&textureCopy_, kTextureCopySource, log))
        return true;
    destroy();
    return false;
}

// Resetting the whole variant clears the upload records along with the name. A later build then
// starts with nothing assumed uploaded, and a second destroy finds 0 and deletes nothing.
void FixedFunctionProgram::destroy() {
    for (Variant* v : {&general_, &textureCopy_}) {
        if (v->program) glDeleteProgram(v->program);
        *v = Variant{};
    }
}

GLuint FixedFunctionProgram::select(bool textured, bool diffuse, const DWORD stage0[8]) const {
    // The copy program ignores diffuse colour and writes alpha 1, so it may stand in only when the
    // general one would give the same: a texture, no diffuse colour in the vertices, colour
    // operation 2 with first argument 2, alpha operation 1. With D3DTOP_MODULATE, for instance,
    // the general program is used.
    const bool copy = textured && !diffuse && stage0[D3DTSS_COLOROP] == D3DTOP_SELECTARG1 &&
                      stage0[D3DTSS_COLORARG1] == D3DTA_TEXTURE &&
                      stage0[D3DTSS_ALPHAOP] == D3DTOP_DISABLE;
    return copy ? textureCopy_.program : general_.program;
}

// The program must already be bound. One that is not the copy program is treated as the general
// one. For the copy program the stage uniforms have location -1, so those uploads do nothing, yet
// its record still advances.
void FixedFunctionProgram::update(GLuint program, const D3DMATRIX& transform,
                                  bool transformChanged, bool preTransformed, float viewportWidth,
                                  float viewportHeight, bool textured, const DWORD stage0[8]) {
    // transformChanged is reported once, but only one program gets the matrix now. Marking both
    // lets the other catch up when it is next selected; otherwise it would draw with an old
    // transform.
    if (transformChanged) general_.transformStale = textureCopy_.transformStale = true;
    Variant& v = program == textureCopy_.program ? textureCopy_ : general_;
    if (v.transformStale) {
        // No transpose is asked for: GL reads the rows as columns, which turns v · M into the
        // shader's matrix times column vector.
        glUniformMatrix4fv(v.transform, 1, GL_FALSE, &transform.m[0][0]);
        v.transformStale = false;
    }
    if ((int)preTransformed != v.lastPreTransformed) {
        v.lastPreTransformed = preTransformed;
        glUniform1i(v.preTransformed, preTransformed);
    }
    if (viewportWidth != v.lastViewport[0] || viewportHeight != v.lastViewport[1]) {
        v.lastViewport[0] = viewportWidth;
        v.lastViewport[1] = viewportHeight;
        glUniform2f(v.viewportSize, viewportWidth, viewportHeight);
    }
    if ((int)textured != v.lastTextured) {
        v.lastTextured = textured;
        glUniform1i(v.textured, textured);
    }
    // All eight words are compared though only 1 to 6 are uploaded, so a change in word 0 or 7
    // merely costs a repeated upload.
    if (std::memcmp(stage0, v.lastStage, sizeof v.lastStage) != 0) {
        std::memcpy(v.lastStage, stage0, sizeof v.lastStage);
        glUniform1i(v.colorOp, (GLint)stage0[1]);
        glUniform2i(v.colorArgs, (GLint)stage0[2], (GLint)stage0[3]);
        glUniform1i(v.alphaOp, (GLint)stage0[4]);
        glUniform2i(v.alphaArgs, (GLint)stage0[5], (GLint)stage0[6]);
    }
}

}  // namespace ondivex
