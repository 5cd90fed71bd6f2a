// One water step (right-hand side, two conjugate-gradient iterations, the
// shift of time levels) at 128² to 1024², three ways:
//   BM_Step          through the library on the layer;
//   BM_RawGLPasses   the unfused design issued straight to GL: the same kinds
//                    of full-target passes, halving passes with the same
//                    shrinking regions and 1 x 1 passes, each reading what the
//                    previous one wrote, with kernels as cheap as the library's;
//   BM_CpuStep       the same step as plain loops on the processor.
// Run it with LP_NUM_THREADS set (or not) for the software rasteriser's thread
// count; the count in use is printed with the context.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench_device.h"
#include "bench_water.h"
#include "cpu_water.h"
#include "framework/library_names.h"
#include "platform/d3d9/gl.h"
#include "scene/water_simulation.h"

namespace {

constexpr int kIterations = 2;

// The rasteriser's thread count, as the driver reads it, heads the output.
const bool kThreadsShown = [] {
    const char* threads = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset (the driver's default)");
    return true;
}();

// ---------------------------------------------------------------- the layer

// The step with the context's fold settings, or with `levels` halvings a
// pass and `firstLevels` in the first.
void runSteps(benchmark::State& state, int levels = 0, int firstLevels = 0) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    if (levels > 0) clDefaultContext()->setFoldLevels(levels, firstLevels);
    WaterSimulation water;
    if (!startWaterWithDrop(state, library.device, n, kIterations, water)) return;
    library.device->waitIdle();
    uint64_t draws = library.device->counters().draws;
    for (auto _ : state) {
        if (!ran(state, water.step(kIterations))) break;
        library.device->waitIdle();
    }
    state.counters["passes"] =
        (double)(library.device->counters().draws - draws) / (double)state.iterations();
    water.release();
}

void BM_Step(benchmark::State& state) { runSteps(state); }

// The same with the halvings per reduction pass as the second argument and
// those of the first pass (at most as many) as the third.
void BM_StepFoldLevels(benchmark::State& state) {
    runSteps(state, (int)state.range(1), (int)state.range(2));
}

// ---------------------------------------------------------------- raw GL
//
// A careful raw-GL implementation of the unfused design: the pass sequence the
// library ran before its stencil product (five diagonal passes per product,
// the residual as a product, an addend pass and a scaling), with kernels as
// cheap as the library's: shifted products read at fixed texel offsets over
// two quads, folds read without tests, reads beyond a texture give 0.

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() { uv = texCoord; gl_Position = vec4(position.x, -position.y, 0.0, 1.0); }
)";

// tA: the last target written; tB: a fixed vector (a diagonal, the other
// operand); tC: the target written before tA. fSize: per kind, below.
const char* kHeader = R"(#version 330 core
uniform sampler2D tA, tB, tC;
uniform vec4 fSize;
in vec2 uv;
out vec4 color;
vec2 own() { return gl_FragCoord.xy * fSize.zw; }  // this texel, fSize.zw = (1/W, 1/H)
)";
const char* kWeightedSum = R"(
void main() { color = 0.5 * texture(tA, uv) + 2.0 * texture(tC, uv); }
)";
// uv: x at the shift's fixed offset.
const char* kShiftedProductFirst = R"(
void main() { color = vec4(texture(tB, own()).r * texture(tA, uv).r); }
)";
const char* kShiftedProduct = R"(
void main() { color = texture(tC, own()) + texture(tB, own()).r * texture(tA, uv).r; }
)";
// fSize.xy: the fold offset in texture coordinates.
const char* kFirstFold = R"(
vec4 p(vec2 at) { return texture(tA, at) * texture(tB, at); }
void main() { color = p(uv) + p(uv + vec2(fSize.x, 0.0)) + p(uv + vec2(0.0, fSize.y)) + p(uv + fSize.xy); }
)";
const char* kFold = R"(
void main() {
    color = texture(tA, uv) + texture(tA, uv + vec2(fSize.x, 0.0)) + texture(tA, uv + vec2(0.0, fSize.y)) +
            texture(tA, uv + fSize.xy);
}
)";
const char* kStencil = R"(
void main() {
    vec2 t = fSize.zw;
    float n = texture(tA, uv - vec2(0.0, t.y)).r + texture(tA, uv - vec2(t.x, 0.0)).r +
              texture(tA, uv + vec2(t.x, 0.0)).r + texture(tA, uv + vec2(0.0, t.y)).r;
    color = vec4(2.0 * texture(tB, uv).r - (1.18 * texture(tA, uv).r - 0.045 * n));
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
    enum Kind { WeightedSum, ShiftedProductFirst, ShiftedProduct, FirstFold, Fold, Stencil, Point, kKinds };
    // Targets 0 to 2 rotate (a pass writes the next, reads the last two), 3 is
    // the fixed operand, 4 the 1 x 1 scalar.
    static constexpr int kRotating = 3, kFixed = 3, kScalar = 4, kTextures = 5;
    GLuint program[kKinds] = {}, vao = 0, buffer = 0, texture[kTextures] = {}, framebuffer[kTextures] = {};
    GLint size[kKinds] = {};
    int n = 0, last = 0;
    std::vector<GLint> quadFirst;  // first vertex of the quad covering n >> k texels
    struct Range {
        GLint first;
        GLsizei count;
    } shifted[4];  // the quads of the shifts -n, -1, +1, +n

    explicit RawPasses(int side) : n(side) {
        const char* bodies[kKinds] = {kWeightedSum, kShiftedProductFirst, kShiftedProduct, kFirstFold,
                                      kFold, kStencil, kPoint};
        for (int k = 0; k < kKinds; ++k) {
            program[k] = buildProgram(bodies[k]);
            size[k] = glGetUniformLocation(program[k], "fSize");
        }
        std::vector<float> vertices;  // x, y, z, u, v
        auto rectangle = [&](float x0, float x1, float y1, float u0, float u1, float v0, float v1) {
            const float corners[6][5] = {{x0, 1, 0, u0, v0}, {x1, 1, 0, u1, v0}, {x0, y1, 0, u0, v1},
                                         {x1, 1, 0, u1, v0}, {x1, y1, 0, u1, v1}, {x0, y1, 0, u0, v1}};
            for (const auto& c : corners) vertices.insert(vertices.end(), c, c + 5);
        };
        for (int covered = n; covered >= 1; covered /= 2) {
            float f = (float)covered / n;
            quadFirst.push_back((GLint)(vertices.size() / 5));
            rectangle(-1, 2 * f - 1, 1 - 2 * f, 0, f, 0, f);
        }
        // Element i + s: texel (x + r, y + rows) before the row carry, one row
        // further after it (s = rows * n + r, 0 <= r < n).
        const int shifts[4] = {-n, -1, 1, n};
        for (int k = 0; k < 4; ++k) {
            int rows = shifts[k] >= 0 ? shifts[k] / n : -((-shifts[k] + n - 1) / n), r = shifts[k] - rows * n;
            shifted[k].first = (GLint)(vertices.size() / 5);
            const int parts[2][4] = {{0, n - r, r, rows}, {n - r, n, r - n, rows + 1}};
            for (const auto& part : parts)
                if (part[1] > part[0])
                    rectangle(2.0f * part[0] / n - 1, 2.0f * part[1] / n - 1, -1, (float)(part[0] + part[2]) / n,
                              (float)(part[1] + part[2]) / n, (float)part[3] / n, (float)(n + part[3]) / n);
            shifted[k].count = (GLsizei)(vertices.size() / 5) - shifted[k].first;
        }
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, vertices.size() * 4, vertices.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, (void*)12);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glGenTextures(kTextures, texture);
        glGenFramebuffers(kTextures, framebuffer);
        for (int i = 0; i < kTextures; ++i) {
            int w = i == kScalar ? 1 : n;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
            std::vector<float> zeros((size_t)w * w, 0.0f);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, w, w, 0, GL_RED, GL_FLOAT, zeros.data());
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture[i], 0);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    ~RawPasses() {
        glDeleteFramebuffers(kTextures, framebuffer);
        glDeleteTextures(kTextures, texture);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vao);
        for (GLuint p : program) glDeleteProgram(p);
    }
    // One pass of a kind over the vertices [first, first + count) into the next
    // rotating target, or into the scalar.
    void pass(Kind kind, GLint first, GLsizei count, float a = 0, float b = 0, bool toScalar = false) {
        int to = toScalar ? kScalar : (last + 1) % kRotating;
        glUseProgram(program[kind]);
        glUniform4f(size[kind], a, b, 1.0f / n, 1.0f / n);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[to]);
        int w = to == kScalar ? 1 : n;
        glViewport(0, 0, w, w);
        const int read[3] = {last, kFixed, (last + 2) % kRotating};
        for (int unit = 0; unit < 3; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture[read[unit]]);
        }
        glDrawArrays(GL_TRIANGLES, first, count);
        if (!toScalar) last = to;
    }
    void full(Kind kind) { pass(kind, quadFirst[0], 6); }
    void product() {
        for (int k = 0; k < 5; ++k) {
            if (k == 2) full(ShiftedProduct);  // the main diagonal
            else pass(k == 0 ? ShiftedProductFirst : ShiftedProduct, shifted[k > 2 ? k - 1 : k].first, shifted[k > 2 ? k - 1 : k].count);
        }
    }
    // A dot product: the first fold forms the products.
    void reduction() {
        int region = n, level = 1;
        for (; region > 2; ++level, region /= 2)
            pass(level == 1 ? FirstFold : Fold, quadFirst[level], 6, 0.5f * region / n, 0.5f * region / n);
        pass(Fold, quadFirst[0], 6, 1.0f / n, 1.0f / n, true);  // the final value
    }
    // The passes of one step: the right-hand side, the residual (a product, its
    // addend, a scaling and a copy), five reductions, two iterations of a
    // product and three updates, four scalar passes, and two copies.
    void step() {
        full(Stencil);
        product();
        full(WeightedSum);
        full(WeightedSum);
        full(WeightedSum);
        reduction();
        for (int it = 0; it < kIterations; ++it) {
            product();
            reduction();
            pass(Point, quadFirst[0], 6, 0, 0, true);
            full(WeightedSum);
            full(WeightedSum);
            reduction();
            pass(Point, quadFirst[0], 6, 0, 0, true);
            full(WeightedSum);
        }
        full(WeightedSum);
        full(WeightedSum);
    }
    int passesPerStep() const {
        int folds = 0;
        for (int region = n; region > 2; region /= 2) ++folds;
        return 1 + 5 + 3 + (folds + 1) + kIterations * (5 + 2 * (folds + 1) + 2 + 3) + 2;
    }
};

void BM_RawGLPasses(benchmark::State& state) {
    const int n = (int)state.range(0);
    BenchLibrary library(state);
    if (!library.ok()) return;
    library.device->makeCurrent();
    {
        RawPasses raw(n);
        for (int warm = 0; warm < 3; ++warm) raw.step();
        glFinish();
        for (auto _ : state) {
            raw.step();
            glFinish();
        }
        state.counters["passes"] = raw.passesPerStep();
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
// The grids between, for choosing the rasteriser's thread count
// (bench/interleaved_medians.sh).
BENCHMARK(BM_Step)
    ->Name("BM_StepBetween")
    ->Arg(160)->Arg(192)->Arg(224)->Arg(320)->Arg(384)->Arg(448)->Arg(768)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)
    ->Name("BM_StepLarge")
    ->Arg(1536)->Arg(2048)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFoldLevels)
    ->ArgsProduct({{256, 512, 1024}, {1, 2, 3}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RawGLPasses) SIZES;
BENCHMARK(BM_CpuStep) SIZES;
