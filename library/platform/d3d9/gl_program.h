// Compiling and linking GLSL programs, for the device's effects and its own
// built-in programs. Internal to platform/d3d9.
#pragma once

#include <string>

#include "gl.h"

namespace ondivex {

// Each returns the object, or 0 with the driver's log appended to *log (when
// given) where it fails; a log of warnings is appended on success too.
GLuint compileGLShader(GLenum kind, const char* source, std::string* log);
GLuint linkGLProgram(GLuint vertexShader, GLuint fragmentShader, std::string* log);
// Both stages from source and the program linked from them.
GLuint buildGLProgram(const char* vertexSource, const char* fragmentSource, std::string* log);

}  // namespace ondivex
