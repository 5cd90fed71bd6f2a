#include "app/scene_callbacks.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/device_callbacks.h"
#include "app/run_modes.h"
#include "app/text_overlay.h"
#include "app/trace.h"
#include "framework/dxut/dxut.h"
#include "framework/win32/messagebox.h"
#include "framework/win32/termination_signals.h"
#include "scene/library_messages.h"
#include "scene/timing_benchmark.h"

namespace {

// Frames after a reset until the picture is on the screen (the framework
// presents after each frame render).
constexpr int kFramesUntilShown = 3;
// Frames between two "frames" trace lines.
constexpr int kFramesPerTick = 10;

void placePanels() {
    displayPanel.SetLocation(app.backBufferWidth - 170, 0);
    displayPanel.SetSize(170, 170);
    simulationPanel.SetLocation(app.backBufferWidth - 170, app.backBufferHeight - 150);
    simulationPanel.SetSize(170, 150);
}

// The grid for the back buffer, which must fit the device's textures; the
// reason is kept for the message of a rebuild that fails. Steps the keys
// have just asked for are refused when they do not fit (the keys' rebuild
// then keeps the grid built before); steps that were built before are taken
// back until they fit, so that a resize never leaves a grid of no cells or
// of more than the device holds.
bool chooseGrid(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer) {
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    const int maxSide = (int)caps.MaxTextureWidth;
    const int width = (int)backBuffer->Width, height = (int)backBuffer->Height;
    if (app.gridStepsX == app.builtGridStepsX && app.gridStepsY == app.builtGridStepsY)
        fitGridSteps(app.startGridSize, width, height, maxSide, &app.gridStepsX, &app.gridStepsY);
    gridForScreen(app.startGridSize, width, height, app.gridStepsX, app.gridStepsY, &app.gridWidth,
                  &app.gridHeight);
    app.gridProblem = gridSizeProblem(app.gridWidth, app.gridHeight, maxSide);
    return app.gridProblem.empty();
}

// The framework's frame statistics whenever their line changes (about once a
// second) or a second has passed, so that a trace shows the rate the program
// runs at, and with them the percentiles of the times between frames since
// the first picture.
void traceFrameStats() {
    static std::wstring last;
    static std::vector<double> intervals, sorted;
    static double previous = 0, traced = 0;
    if (!traceEnabled()) return;
    const double now = DXUTGetGlobalTimer()->GetAbsoluteTime();
    if (app.framesSinceReset <= kFramesUntilShown) intervals.clear();
    else intervals.push_back(now - previous);
    previous = now;
    // A steady rate renews the line with the same text: once a second it is
    // traced all the same.
    if (last == DXUTGetFrameStats() && now - traced < 1.0) return;
    last = DXUTGetFrameStats();
    traced = now;
    trace("stats %s", oneLine(last).c_str());
    if (intervals.size() < 2) return;
    sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) { return 1e3 * sorted[(size_t)(p * (double)(sorted.size() - 1))]; };
    trace("frame times p50 %.1f p95 %.1f p99 %.1f ms over %zu frames", percentile(0.50),
          percentile(0.95), percentile(0.99), sorted.size());
}

// The benchmark frame: both timing loops, their message, then flat water. A
// signal, ESC or the window's end stops the loops, and the program then ends
// without the message.
void runBenchmarkFrame(IDirect3DDevice9* device) {
    trace("benchmark running");
    device->BeginScene();
    const BenchmarkTimes times = timeLibraryOperations(device, app.scene.water, DXUTInterruptRequested);
    app.benchmarkRequested = false;
    app.benchmarkAnnounced = false;
    app.noticeUntil = 0;
    if (times.interrupted) {
        trace("benchmark interrupted");
    } else {
        const std::wstring text = benchmarkText(app.gridWidth, app.gridHeight, times);
        trace("benchmark %s", oneLine(text).c_str());
        MessageBoxW(nullptr, text.c_str(), L"Timings", MB_OK);
    }
    (void)app.scene.flatten();  // as the right button's: the next frame steps on regardless
    device->EndScene();
    if (!times.interrupted) trace("benchmark closed");
}

}  // namespace

HRESULT onResetDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*) {
    device->EvictManagedResources();
    HRESULT hr = dialogResourceManager.OnResetDevice();
    if (FAILED(hr)) return hr;
    hr = settingsDialog.OnResetDevice();
    if (FAILED(hr)) return hr;
    if (app.gridRefusedAtStart) return S_OK;  // the program is ending
    if (!chooseGrid(device, backBuffer)) return D3DERR_INVALIDCALL;

    hr = app.scene.buildSimulation(device, app.gridWidth, app.gridHeight, app.velocity,
                                     app.damping, app.layout);
    app.scene.setWind(app.wind);
    if (FAILED(hr) && showLibraryEffectError()) {
        // The library cannot work without its effects: release what exists
        // and end at once, as without the pool image.
        onLostDevice(nullptr);
        onDestroyDevice(nullptr);
        std::exit(-1);
    }
    if (FAILED(hr)) return hr;
    // A signal during the build ends the program before the next long step
    // (loading and compiling effects); the framework takes this as no failure.
    if (terminationRequested()) return E_ABORT;
    app.backBufferWidth = (int)backBuffer->Width;
    app.backBufferHeight = (int)backBuffer->Height;
    if (app.font) {
        hr = app.font->OnResetDevice();
        if (FAILED(hr)) return hr;
    }
    hr = D3DXCreateSprite(device, &app.textSprite);
    if (FAILED(hr)) return hr;
    placePanels();
    if (FAILED(app.scene.loadPoolFloor(device, backBuffer))) {
        // The water cannot be shown without its pool: release what exists
        // and end at once.
        onLostDevice(nullptr);
        onDestroyDevice(nullptr);
        std::exit(-1);
    }
    if (terminationRequested()) return E_ABORT;
    hr = app.scene.buildRendering(device);
    if (FAILED(hr)) return hr;

    app.builtGridWidth = app.gridWidth;
    app.builtGridHeight = app.gridHeight;
    app.builtGridStepsX = app.gridStepsX;
    app.builtGridStepsY = app.gridStepsY;
    app.framesSinceReset = 0;
    trace("reset %dx%d grid %dx%d velocity %.2f damping %.3f layout %d", app.backBufferWidth,
          app.backBufferHeight, app.gridWidth, app.gridHeight, app.velocity, app.damping,
          app.layout);
    return S_OK;
}

void onFrameMove(IDirect3DDevice9* device, double, float, void*) {
    if (!app.scene.ready()) return;
    FrameInput input;
    // A held button drops where the mouse is; a click already released
    // drops where it was pressed.
    input.mouseDrop = (app.mouseButtonDown || app.pressPending) && !app.inputTakenByControls;
    input.mouseX = app.mouseButtonDown ? app.mouseX : app.pressX;
    input.mouseY = app.mouseButtonDown ? app.mouseY : app.pressY;
    app.pressPending = false;
    if (input.mouseDrop) trace("drop %.3f %.3f", input.mouseX, input.mouseY);
    // A frame reports nothing: a step whose pass fails leaves the heights as
    // the last pass that ran wrote them, and the next frame steps again.
    (void)app.scene.frameMove(device, input, app.rain);
}

void onFrameRender(IDirect3DDevice9* device, double, float elapsedTime, void*) {
    if (settingsDialog.IsActive()) {
        settingsDialog.OnRender(elapsedTime);
        return;
    }
    if (!app.scene.ready()) return;
    // The frame before the benchmark shows that it runs: the window keeps
    // that picture while the loops take the thread.
    if (app.benchmarkRequested && app.benchmarkAnnounced) {
        runBenchmarkFrame(device);
        return;
    }
    if (app.benchmarkRequested) {
        showNotice(L"Benchmark running: 10000 reductions\nand 10000 additions (ESC ends the program)",
                   3600.0);
        app.benchmarkAnnounced = true;
    }
    app.scene.renderSurface(device);
    if (FAILED(device->BeginScene())) return;
    // The pool covers the back buffer, and nothing of the frame tests
    // depth: only the wireframe's background needs clearing.
    if (app.wireframe) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    app.scene.drawPool(device, app.wireframe);
    renderText();
    renderPanels(elapsedTime);
    device->EndScene();
    if (++app.framesSinceReset == kFramesUntilShown) trace("shown");
    traceFrameStats();
    // A clock for tests that watch the water change: it counts frames, not
    // seconds, so it holds on a loaded machine.
    if (app.framesSinceReset % kFramesPerTick == 0) trace("frames %d", app.framesSinceReset);
}
