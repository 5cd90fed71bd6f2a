// One water step (right-hand side, two conjugate-gradient iterations, the
// shift of time levels) at 128² to 1024², three ways:
//   BM_Step          through the library on the layer;
//   BM_RawGLPasses   the same passes issued straight to GL: the same number of
//                    full-target passes, halving passes with the same shrinking
//                    regions and 1 x 1 passes, each reading what the previous
//                    one wrote, with a shader of similar cost;
//   BM_CpuStep       the same step as plain loops on the processor.
#include <cmath>
#include <vector>

#include "bench_device.h"
#include "cpu_water.h"
#include "platform/d3d9/gl.h"
#include "scene/water_simulation.h"

namespace {

constexpr int kIterations = 2;

// ---------------------------------------------------------------- the layer

void BM_Step(benchmark::State& state) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    WaterSimulation water;
    if (FAILED(water.build(library.device, n, n, WaterParameters{}))) {
        state.SkipWithError("the device cannot hold the grid");
        return;
    }
    std::vector<float> drop((size_t)n * n, 0.0f);
    drop[(size_t)(n / 2) * n + n / 2] = 1.0f;
    water.currentHeights->setData(drop.data());
    // The driver compiles each program's variants at its first draws.
    for (int warm = 0; warm < 3; ++warm) water.step(kIterations);
    library.device->waitIdle();
    uint64_t draws = library.device->counters().draws;
    for (auto _ : state) {
        water.step(kIterations);
        library.device->waitIdle();
    }
    state.counters["passes"] =
        (double)(library.device->counters().draws - draws) / (double)state.iterations();
    water.release();
}

// ---------------------------------------------------------------- raw GL

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
out vec2 uv;
void main() { uv = vec2(position.x + 1.0, 1.0 - position.y) * 0.5; gl_Position = vec4(position.x, -position.y, 0.0, 1.0); }
)";

// Fragment programs doing the same work as the library's passes of each kind.
const char* kHeader = R"(#version 330 core
uniform sampler2D tA, tB, tC;
uniform vec4 fSize;  // (W, H, shift, factor) or (region W, H, fold x, y)
in vec2 uv;
out vec4 color;
)";
const char* kWeightedSum = R"(
void main() { color = 0.5 * texture(tA, uv) + 2.0 * texture(tB, uv); }
)";
const char* kShiftedProduct = R"(
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy), size = ivec2(fSize.xy);
    int s = int(fSize.z);
    int rows = int(floor(float(s) / float(size.x)));
    ivec2 q = ivec2(p.x + s - rows * size.x, p.y + rows);
    if (q.x >= size.x) q += ivec2(-size.x, 1);
    float x = q.y >= 0 && q.y < size.y ? texture(tB, (vec2(q) + 0.5) / fSize.xy).r : 0.0;
    color = texture(tC, uv) + fSize.w * texture(tA, uv) * x;
}
)";
const char* kFold = R"(
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy), region = ivec2(fSize.xy), offset = ivec2(fSize.zw);
    vec2 texel = 1.0 / vec2(textureSize(tA, 0));
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            ivec2 q = p + ivec2(i, j) * offset;
            if (q.x < region.x && q.y < region.y) sum += texture(tA, (vec2(q) + 0.5) * texel);
        }
    color = sum;
}
)";
const char* kStencil = R"(
float at(ivec2 p, vec2 texel, ivec2 size) {
    return p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y ? 0.0 : texture(tA, (vec2(p) + 0.5) * texel).r;
}
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy), size = textureSize(tA, 0);
    vec2 texel = 1.0 / vec2(size);
    float n = at(p + ivec2(1, 0), texel, size) + at(p - ivec2(1, 0), texel, size) +
              at(p + ivec2(0, 1), texel, size) + at(p - ivec2(0, 1), texel, size);
    color = vec4(2.0 * texture(tB, uv).r - (1.18 * at(p, texel, size) - 0.045 * n));
}
)";
const char* kPoint = R"(
void main() { color = vec4(texture(tA, vec2(0.5)).r / (texture(tB, vec2(0.5)).r + 1.0)); }
)";

GLuint buildProgram(const char* body) {
    const char* sources[] = {kHeader, body};
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &kVertex, nullptr);
    glShaderSource(fs, 2, sources, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "tA"), 0);
    glUniform1i(glGetUniformLocation(program, "tB"), 1);
    glUniform1i(glGetUniformLocation(program, "tC"), 2);
    return program;
}

struct RawPasses {
    enum Kind { WeightedSum, ShiftedProduct, Fold, Stencil, Point, kKinds };
    GLuint program[kKinds] = {}, vao = 0, buffer = 0, texture[4] = {}, framebuffer[4] = {};
    GLint size[kKinds] = {};
    int n = 0, current = 0;
    std::vector<GLint> quadFirst;  // first vertex of the quad covering n >> k texels

    explicit RawPasses(int side) : n(side) {
        const char* bodies[kKinds] = {kWeightedSum, kShiftedProduct, kFold, kStencil, kPoint};
        for (int k = 0; k < kKinds; ++k) {
            program[k] = buildProgram(bodies[k]);
            size[k] = glGetUniformLocation(program[k], "fSize");
        }
        std::vector<float> quads;
        for (int covered = n; covered >= 1; covered /= 2) {
            float f = 2.0f * covered / n - 1.0f;
            quadFirst.push_back((GLint)(quads.size() / 3));
            float q[] = {-1, 1, 0, f, 1, 0, -1, -f, 0, f, -f, 0};
            quads.insert(quads.end(), q, q + 12);
        }
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, quads.size() * 4, quads.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glEnableVertexAttribArray(0);
        glGenTextures(4, texture);
        glGenFramebuffers(4, framebuffer);
        for (int i = 0; i < 4; ++i) {
            int w = i < 3 ? n : 1;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, w, w, 0, GL_RED, GL_FLOAT, nullptr);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture[i], 0);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    ~RawPasses() {
        glDeleteFramebuffers(4, framebuffer);
        glDeleteTextures(4, texture);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vao);
        for (GLuint p : program) glDeleteProgram(p);
    }
    // One pass of a kind into the next of the two n x n targets (or the 1 x 1
    // one) over the quad of a level, reading the target written last and the
    // third texture.
    void pass(Kind kind, int level, float a = 0, float b = 0, float c = 0, float d = 0) {
        int to = kind == Point || (kind == Fold && level < 0) ? 3 : 1 - current;
        glUseProgram(program[kind]);
        glUniform4f(size[kind], a, b, c, d);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[to]);
        int w = to < 3 ? n : 1;
        glViewport(0, 0, w, w);
        for (int unit = 0; unit < 3; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture[unit == 0 ? current : unit == 1 ? 2 : 1 - current]);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, quadFirst[level < 0 ? 0 : level], 4);
        if (to < 3) current = to;
    }
    void weighted() { pass(WeightedSum, 0); }
    void product() {
        for (int shift : {-n, -1, 0, 1, n}) pass(ShiftedProduct, 0, (float)n, (float)n, (float)shift, 1);
    }
    void reduction() {
        int region = n;
        for (int k = 1; region > 2; ++k, region = (region + 1) / 2)
            pass(Fold, k, (float)region, (float)region, (float)((region + 1) / 2), (float)((region + 1) / 2));
        pass(Fold, -1, (float)region, (float)region, 1, 1);  // the final value
    }
    // The passes of one step: the right-hand side, the residual (a product, its
    // addend, a scaling and a copy), five reductions, two iterations of a
    // product and three updates, four scalar passes, and two copies.
    void step() {
        pass(Stencil, 0);
        product();
        weighted();
        weighted();
        weighted();
        reduction();
        for (int it = 0; it < kIterations; ++it) {
            product();
            reduction();
            pass(Point, 0);
            weighted();
            weighted();
            reduction();
            pass(Point, 0);
            weighted();
        }
        weighted();
        weighted();
    }
};

void BM_RawGLPasses(benchmark::State& state) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    library.device->makeCurrent();
    {
        RawPasses raw(n);
        raw.step();
        glFinish();
        for (auto _ : state) {
            raw.step();
            glFinish();
        }
    }
    // The device's record of GL state no longer holds; it is only released.
}

// ---------------------------------------------------------------- the CPU

void BM_CpuStep(benchmark::State& state) {
    const int n = (int)state.range(0);
    CpuWater<float> water(n, n, 0.045f);
    water.current[(size_t)(n / 2) * n + n / 2] = 1.0f;
    for (auto _ : state) {
        water.step(kIterations);
        benchmark::DoNotOptimize(water.current.data());
    }
}

}  // namespace

#define SIZES ->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Step) SIZES;
BENCHMARK(BM_RawGLPasses) SIZES;
BENCHMARK(BM_CpuStep) SIZES;
