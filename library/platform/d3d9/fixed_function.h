// The built-in programs that draw without an effect: transformed or
// pre-transformed positions, diffuse colour and texture stage 0.
//
// Two programs share the vertex stage: a general one that follows the stage's
// operations with uniforms, and one that draws the texture's colour alone,
// opaque, for a textured quad without diffuse colour (the stretch of an image
// over the window). The software rasteriser draws the second on its fast path
// for plain textured quads; the general one, whose branches it cannot see
// through, costs several times as much over a whole window.
#pragma once

#include <string>

#include "d3d9types.h"
#include "gl.h"

namespace ondivex {

class FixedFunctionProgram {
public:
    // Compiles and links both; false with the driver's message in *log when
    // it refuses.
    bool build(std::string* log);
    void destroy();

    // The program for this state, to be bound before update().
    GLuint select(bool textured, bool diffuse, const DWORD stage0[8]) const;
    // Uploads to `program` (one of select's) what changed since its last
    // upload. transform is world·view·projection.
    void update(GLuint program, const D3DMATRIX& transform, bool transformChanged,
                bool preTransformed, float viewportWidth, float viewportHeight, bool textured,
                const DWORD stage0[8]);

private:
    struct Variant {
        GLuint program = 0;
        GLint transform = -1, preTransformed = -1, viewportSize = -1, textured = -1;
        GLint colorOp = -1, colorArgs = -1, alphaOp = -1, alphaArgs = -1;
        // Last uploaded values; -1 forces the first upload.
        int lastPreTransformed = -1, lastTextured = -1;
        float lastViewport[2] = {-1, -1};
        DWORD lastStage[8] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                              0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
        bool transformStale = true;
    };
    bool buildVariant(Variant* variant, const char* fragmentSource, std::string* log);

    Variant general_, textureCopy_;
};

}  // namespace ondivex
