// The built-in program that draws without an effect: transformed or
// pre-transformed positions, diffuse colour and texture stage 0.
#pragma once

#include "d3d9types.h"
#include "gl.h"

class FixedFunctionProgram {
public:
    // Compiles and links; false with a message in `log` when the driver refuses.
    bool build(char* log, size_t logSize);
    void destroy();

    GLuint program() const { return program_; }
    // Uploads what changed since the last call. transform is world·view·projection.
    void update(const D3DMATRIX& transform, bool transformChanged, bool preTransformed,
                float viewportWidth, float viewportHeight, bool textured, const DWORD stage0[8]);

private:
    GLuint program_ = 0;
    GLint transform_ = -1, preTransformed_ = -1, viewportSize_ = -1, textured_ = -1;
    GLint colorOp_ = -1, colorArgs_ = -1, alphaOp_ = -1, alphaArgs_ = -1;
    // Last uploaded values; -1 forces the first upload.
    int lastPreTransformed_ = -1, lastTextured_ = -1;
    float lastViewport_[2] = {-1, -1};
    DWORD lastStage_[8] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                           0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
};
