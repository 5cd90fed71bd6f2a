#include "gl_context.h"

#include <cstdlib>

#include "gl.h"
#include "rasterizer_threads.h"

void prepareGLEnvironment() {
    noteGLDriverStarting();
    // The driver's shader cache skips compiles it has seen before, and with
    // them the compiler's warnings; effects must report warnings every time.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

GLDriverInfo currentDriverInfo() {
    GLDriverInfo info;
    const GLubyte* name = glGetString(GL_RENDERER);
    info.renderer = name ? (const char*)name : "unknown renderer";
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    info.maxTextureSize = size > 0 ? (unsigned)size : 0;
    return info;
}
