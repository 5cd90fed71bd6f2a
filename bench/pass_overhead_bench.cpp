// A minimal effect pass through the layer next to the same draw issued
// directly through GL, at 1 x 1 and 512 x 512: the difference is the layer's
// overhead per pass. Each pass reads the texture the previous pass wrote
// (ping-pong), as the library's passes do, so the driver's sync is included
// on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench_device.h"
#include "framework/library_names.h"
#include "gpu_core/cl_library.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/headless.h"

namespace {

const char* kEffect = R"(
uniform float fMultiply;
uniform sampler2D tVector;
vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }
vec4 psScale(vec2 uv) { return fMultiply * texture(tVector, uv); }
technique tScale { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psScale(); } }
)";

// Flips y and maps depth from 0..1 to GL's -1..1. The corner (-1, 1, 0) with uv (0, 0) lands at
// (-1, -1, -1), the target's first row, so each texel is read from the place it is written to.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() { uv = texCoord; gl_Position = vec4(position.x, -position.y, 2.0 * position.z - 1.0, 1.0); }
)";
// Must stay the same arithmetic as psScale above, or the two benchmarks would differ by more than
// the layer.
const char* kFragment = R"(#version 330 core
uniform float fMultiply;
uniform sampler2D tVector;
in vec2 uv;
out vec4 color;
void main() { color = fMultiply * texture(tVector, uv); }
)";

constexpr int kFinishEvery = 64;  // keeps the queue short on both sides alike

// Records the skip itself, so a caller that gets null only has to return.
IDirect3DDevice9* openDevice(benchmark::State& state) {
    IDirect3DDevice9* device = nullptr;
    std::string reason;
    if (FAILED(createHeadlessDevice(64, 64, &device, &reason))) state.SkipWithError(reason.c_str());
    return device;
}

void BM_LayerPass(benchmark::State& state) {
    const int size = (int)state.range(0);
    IDirect3DDevice9* device = openDevice(state);
    if (!device) return;
    if (!ran(state, clInitDevice(device))) {
        device->Release();
        return;
    }
    // PS_PROFILE in the effect's technique is replaced by this value; the null pair ends the list.
    const D3DXMACRO macros[] = {{"PS_PROFILE", "ps_2_a"}, {nullptr, nullptr}};
    ID3DXEffect* effect = nullptr;
    D3DXCreateEffect(device, kEffect, std::strlen(kEffect), "bench.fx", macros, nullptr, 0,
                     nullptr, &effect, nullptr);
    // The handles are looked up once, before the timed loop, so the cost of finding names stays
    // out of the time per pass.
    D3DXHANDLE technique = effect->GetTechniqueByName("tScale");
    D3DXHANDLE multiply = effect->GetParameterByName(nullptr, "fMultiply");
    D3DXHANDLE vector = effect->GetParameterByName(nullptr, "tVector");
    // One 32-bit float channel, the counterpart of GL_R32F on the raw side; a different format
    // would change the cost of the fill.
    clTextureKey key{size, size, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
    IDirect3DTexture9* texture[2];
    IDirect3DSurface9* surface[2];
    int index[2];
    // The returned index is what the pool takes back in release() at the end.
    for (int i = 0; i < 2; ++i) index[i] = clPool->get(key, &texture[i], &surface[i]);
    effect->SetTechnique(technique);
    // The same GL state as the raw side: no depth test, no culling.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    int n = 0;
    for (auto _ : state) {
        // Pass 0 writes surface 0 and reads texture 1, pass 1 the reverse, so a pass never reads
        // its own target.
        device->SetRenderTarget(0, surface[n & 1]);
        effect->SetFloat(multiply, 1.0f);
        effect->SetTexture(vector, texture[(n + 1) & 1]);
        // Leaves the loop rather than the function, so that the release steps below still run
        // after a failed pass.
        if (!ran(state, clDrawQuadPass(effect, 0))) break;
        // The wait falls inside the timed loop after passes 64, 128 and so on, so its cost is
        // spread over the passes.
        if (++n % kFinishEvery == 0) device->waitIdle();
    }
    device->waitIdle();
    // The last target and texture are unbound before the pool gets them back. GetBackBuffer adds a
    // reference, which is given up once the buffer is bound.
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    effect->SetTexture(vector, nullptr);
    for (int i : index) clPool->release(i);
    effect->Release();
    clReleaseDevice();
    device->Release();
}

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_RawGLPass(benchmark::State& state) {
    const int size = (int)state.range(0);
    IDirect3DDevice9* device = openDevice(state);
    if (!device) return;
    // GL calls act on the thread's current context, so this has to come before the first of them.
    device->makeCurrent();
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint multiply = glGetUniformLocation(program, "fMultiply");
    glUseProgram(program);
    // glUniform1i acts on the program in use, hence after glUseProgram. Unit 0 is also where the
    // sampler object and the textures are bound.
    glUniform1i(glGetUniformLocation(program, "tVector"), 0);
    // Four corners in triangle-strip order, each x, y, z, u, v.
    const float quad[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, -1, 0, 1, 1};
    GLuint vao, buffer, sampler, texture[2], framebuffer[2];
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    // The stride is 5 floats of 4 bytes, 20 in all; the texture coordinates follow the three
    // position floats, at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, (void*)12);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // A bound sampler object overrides the texture's own filters, whose default for minification
    // expects mipmaps.
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindSampler(0, sampler);
    glGenTextures(2, texture);
    glGenFramebuffers(2, framebuffer);
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, texture[i]);
        // Only level 0 is given an image, so the level range is cut to match.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, size, size, 0, GL_RED, GL_FLOAT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture[i], 0);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    int n = 0;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer[n & 1]);
        // In Direct3D 9, SetRenderTarget also resets the viewport to the whole target; binding a
        // GL framebuffer does not, so the raw pass sets it itself.
        glViewport(0, 0, size, size);
        glUniform1f(multiply, 1.0f);
        glBindTexture(GL_TEXTURE_2D, texture[(n + 1) & 1]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (++n % kFinishEvery == 0) glFinish();
    }
    // Passes left since the last multiple of 64 are finished here, after timing has ended and
    // before their objects are deleted.
    glFinish();
    glDeleteFramebuffers(2, framebuffer);
    glDeleteTextures(2, texture);
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vao);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(program);
    device->Release();  // its state cache no longer matches GL; it is not used again
}

}  // namespace

// At 1 x 1 there is a single pixel to shade, so the time is nearly all per-pass cost; at 512 x 512
// it includes 262144 pixels.
BENCHMARK(BM_LayerPass)->Arg(1)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawGLPass)->Arg(1)->Arg(512)->Unit(benchmark::kMicrosecond);
