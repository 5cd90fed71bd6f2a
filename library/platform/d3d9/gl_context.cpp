/*
 * Remembers per thread which GL context was bound last, so that repeated binds cost one
 * comparison, and reads the driver's name and limits. The record is only as good as its upkeep:
 * code that changes the current context by other means must call forgetCurrent.
 */
#include "gl_context.h"

#include <algorithm>
#include <cstdlib>

#include "gl.h"
#include "rasterizer_threads.h"

namespace ondivex {

namespace {
// The context this thread bound last through bind (null: unknown).
thread_local GLContext* boundContext = nullptr;
}  // namespace

GLContext::GLContext() { boundContext = nullptr; }

GLContext::~GLContext() {
    // Otherwise a later context at the same address could pass for bound.
    if (boundContext == this) boundContext = nullptr;
}

void GLContext::bind() {
    if (boundContext == this) return;
    makeCurrent();
    boundContext = this;
}

void GLContext::forgetCurrent() { boundContext = nullptr; }

void prepareGLEnvironment(GLShaderCache cache) {
    noteGLDriverStarting();
    // The final 0 keeps a value already set in the environment.
    if (cache == GLShaderCache::disable) setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

GLDriverInfo currentDriverInfo() {
    GLDriverInfo info;
    const GLubyte* name = glGetString(GL_RENDERER);
    info.renderer = name ? (const char*)name : "unknown renderer";
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    info.maxTextureSize = size > 0 ? (unsigned)size : 0;
    GLint drawBuffers = 0, attachments = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // A target needs both an attachment and a draw buffer, so limits of 8 and 4 give 4.
    info.colourTargets = (unsigned)std::max(std::min(drawBuffers, attachments), 0);
    return info;
}

}  // namespace ondivex
