// A whole frame of the program next to the step alone, at the same grid in
// one run: what showing the water costs on top of simulating it.
//   BM_StepAlone   the frame update: rain, the right-hand side, two
//                  conjugate-gradient iterations, the shift of time levels;
//   BM_WholeFrame  the program's frame update and frame render (the shaded
//                  surface, its stretch over a 600 x 600 back buffer, the text
//                  overlay and both panels), then Present;
//   BM_ShadeAlone  the shading of the surface at the grid's size alone;
//   BM_PoolAlone   the pool drawn from that shading alone, over a 1280 x 1024
//                  back buffer;
//   BM_DriverBlit  beside it, llvmpipe's own bilinear blit of the same screen:
//                  glBlitFramebuffer with GL_LINEAR from the surface image to a
//                  1280 x 1024 target;
//   BM_ScreenShading, BM_ScreenFrame
//                  a screensaver's frame in a 1280 x 1024 back buffer, with no
//                  text or panels: its shading (the surface and the pool) and
//                  the whole frame, whose ratio is the shading's share.
// The second argument is the layout of the water's vectors (1 or 4).
// Each frame ends with a wait for the device, as a presented frame does. Run
// with --benchmark_repetitions and --benchmark_enable_random_interleaving to
// compare the two side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app_state.h"
#include "app/controls.h"
#include "app/device_callbacks.h"
#include "app/scene_callbacks.h"
#include "bench_device.h"
#include "framework/library_names.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/headless.h"

namespace {

constexpr int kBackBufferSide = 600;
// A screensaver's screen, for the pool alone.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// The program's callbacks on a headless device, as the framework would run
// them, with the overlay, the panels and the rain on.
class HeadlessProgram {
public:
    HeadlessProgram(benchmark::State& state, int grid, int layout, int width = kBackBufferSide,
                    int height = kBackBufferSide, bool overlay = true) {
        static bool initialised = false;
        if (!initialised) initApplication();
        initialised = true;
        std::string reason;
        if (FAILED(createHeadlessDevice(width, height, &device_, &reason))) {
            state.SkipWithError(reason.c_str());
            device_ = nullptr;
            return;
        }
        IDirect3DSurface9* backBuffer = nullptr;
        device_->GetBackBuffer(0, 0, 0, &backBuffer);
        backBuffer->GetDesc(&desc_);
        backBuffer->Release();
        app.startGridSize = grid;  // along the water's longer side
        app.layout = layout;
        app.showText = overlay;
        app.showControls = overlay;
        app.rain.rainEnabled = true;
        if (FAILED(onCreateDevice(device_, &desc_, nullptr)) ||
            FAILED(onResetDevice(device_, &desc_, nullptr)))
            state.SkipWithError("the program's objects cannot be made on this device");
    }
    ~HeadlessProgram() {
        onLostDevice(nullptr);
        onDestroyDevice(nullptr);
        if (device_) device_->Release();
    }
    bool ok() const { return device_ && app.scene.ready(); }
    IDirect3DDevice9* device() const { return device_; }

private:
    IDirect3DDevice9* device_ = nullptr;
    D3DSURFACE_DESC desc_{};
};

// The driver compiles each program's variants at its first draws.
template <class Frame>
void warmUp(IDirect3DDevice9* device, Frame frame) {
    for (int i = 0; i < 3; ++i) frame();
    device->waitIdle();
}

// Runs `frame` for the benchmark's iterations, each followed by a wait for the
// device, and reports the passes, texture creations and read-backs per frame.
template <class Frame>
void timeFrames(benchmark::State& state, IDirect3DDevice9* device, Frame frame) {
    warmUp(device, frame);
    const D3DDeviceCounters before = device->counters();
    for (auto _ : state) {
        frame();
        device->waitIdle();
    }
    const D3DDeviceCounters after = device->counters();
    const double frames = (double)state.iterations();
    state.counters["passes"] = (double)(after.draws - before.draws) / frames;
    state.counters["creations"] = (double)(after.textureCreations - before.textureCreations) / frames;
    state.counters["readbacks"] = (double)(after.readBacks - before.readBacks) / frames;
}

void BM_StepAlone(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1));
    if (!program.ok()) return;
    IDirect3DDevice9* device = program.device();
    timeFrames(state, device,
               [&] { ran(state, app.scene.frameMove(device, FrameInput{}, app.rain)); });
}

void BM_ShadeAlone(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1));
    if (!program.ok()) return;
    IDirect3DDevice9* device = program.device();
    for (int i = 0; i < 20; ++i)
        if (!ran(state, app.scene.frameMove(device, FrameInput{}, app.rain))) return;
    timeFrames(state, device, [&] { app.scene.renderSurface(device); });
}

void BM_PoolAlone(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1), kScreenWidth,
                            kScreenHeight);
    if (!program.ok()) return;
    IDirect3DDevice9* device = program.device();
    for (int i = 0; i < 20; ++i)
        if (!ran(state, app.scene.frameMove(device, FrameInput{}, app.rain))) return;
    app.scene.renderSurface(device);
    timeFrames(state, device, [&] {
        device->BeginScene();
        app.scene.drawPool(device, false);
        device->EndScene();
    });
}

void BM_DriverBlit(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1), kScreenWidth,
                            kScreenHeight);
    if (!program.ok()) return;
    IDirect3DDevice9* device = program.device();
    app.scene.renderSurface(device);
    IDirect3DTexture9* screen = nullptr;
    if (FAILED(device->CreateTexture(kScreenWidth, kScreenHeight, 1, D3DUSAGE_RENDERTARGET,
                                     D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &screen, nullptr))) {
        state.SkipWithError("no target of the screen's size");
        return;
    }
    D3DSURFACE_DESC image;
    app.scene.surfaceImage.surface->GetDesc(&image);
    const GLuint from = app.scene.surfaceImage.texture->framebuffer(), to = screen->framebuffer();
    // Straight to GL: the device's record of the bound framebuffers no longer
    // holds afterwards, and the program is only released.
    timeFrames(state, device, [&] {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer(0, 0, (GLint)image.Width, (GLint)image.Height, 0, 0, kScreenWidth,
                          kScreenHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    });
    screen->Release();
}

// The program's frame update and render, then Present.
void timeWholeFrames(benchmark::State& state, IDirect3DDevice9* device) {
    timeFrames(state, device, [&] {
        onFrameMove(device, 0.0, 1.0f / 60, nullptr);
        onFrameRender(device, 0.0, 1.0f / 60, nullptr);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    });
}

void BM_WholeFrame(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1));
    if (!program.ok()) return;
    timeWholeFrames(state, program.device());
}

void BM_ScreenShading(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1), kScreenWidth,
                            kScreenHeight, false);
    if (!program.ok()) return;
    IDirect3DDevice9* device = program.device();
    for (int i = 0; i < 20; ++i)
        if (!ran(state, app.scene.frameMove(device, FrameInput{}, app.rain))) return;
    timeFrames(state, device, [&] {
        app.scene.renderSurface(device);
        device->BeginScene();
        app.scene.drawPool(device, false);
        device->EndScene();
    });
}

void BM_ScreenFrame(benchmark::State& state) {
    HeadlessProgram program(state, (int)state.range(0), (int)state.range(1), kScreenWidth,
                            kScreenHeight, false);
    if (!program.ok()) return;
    timeWholeFrames(state, program.device());
}

// Two seconds a grid: a handful of 512² frames says little on a shared
// software rasteriser.
#define GRIDS                                                                              \
    ->ArgsProduct({{128, 256, 512}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime() \
        ->MeasureProcessCPUTime()->MinTime(2.0)
BENCHMARK(BM_StepAlone) GRIDS;
BENCHMARK(BM_ShadeAlone) GRIDS;
BENCHMARK(BM_PoolAlone) GRIDS;
BENCHMARK(BM_DriverBlit) GRIDS;
BENCHMARK(BM_WholeFrame) GRIDS;
BENCHMARK(BM_ScreenShading) GRIDS;
BENCHMARK(BM_ScreenFrame) GRIDS;

}  // namespace
