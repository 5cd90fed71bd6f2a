#include "gl_context.h"

#include <cstdlib>

#include "rasterizer_threads.h"

void prepareGLEnvironment() {
    noteGLDriverStarting();
    // The driver's shader cache skips compiles it has seen before, and with
    // them the compiler's warnings; effects must report warnings every time.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}
