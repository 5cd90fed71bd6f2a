// The main loop: window messages to the program and the default handling,
// then one frame, until the window closes.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/dxut/existing_window.h"
#include "framework/dxut/framework_state.h"
#include "framework/dxut/sdl_window_context.h"
#include "framework/dxut/window_messages.h"
#include "framework/dxut/window_watch.h"
#include "framework/win32/termination_signals.h"

namespace {

void toggleWireframe() {
    IDirect3DDevice9* device = framework().device;
    if (!device) return;
    DWORD fill = D3DFILL_SOLID;
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->SetRenderState(D3DRS_FILLMODE, fill == D3DFILL_WIREFRAME ? D3DFILL_SOLID : D3DFILL_WIREFRAME);
}

void togglePause() {
    CDXUTTimer& timer = framework().timer;
    if (timer.IsStopped()) timer.Start();
    else timer.Stop();
}

// What the framework does with a message nobody stopped.
void defaultHandling(const WindowMessage& m) {
    FrameworkState& f = framework();
    switch (m.message) {
        case WM_CLOSE: f.quitRequested = true; return;
        case WM_SIZE: noteClientSize(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)); return;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!f.hotkeys || (m.lParam & KF_REPEAT_BIT)) return;
            switch (m.wParam) {
                case VK_ESCAPE: f.quitRequested = true; return;
                case VK_PAUSE: togglePause(); return;
                case VK_F3: DXUTToggleREF(); return;
                case VK_F8: toggleWireframe(); return;
                case VK_RETURN:
                    if (m.lParam & KF_ALTDOWN_BIT) DXUTToggleFullScreen();
                    return;
                default: return;
            }
        default: return;
    }
}

void dispatch(const WindowMessage& m) {
    FrameworkState& f = framework();
    const FrameworkCallbacks& c = f.callbacks;
    if (isKeyMessage(m.message) && c.keyboard) {
        const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        c.keyboard((UINT)m.wParam, down, (m.lParam & KF_ALTDOWN_BIT) != 0, c.keyboardContext);
    }
    if (isMouseMessage(m.message) && c.mouse && (m.message != WM_MOUSEMOVE || c.mouseMoves)) {
        const WPARAM w = m.wParam;
        const int wheel = m.message == WM_MOUSEWHEEL ? GET_WHEEL_DELTA_WPARAM(w) : 0;
        c.mouse((w & MK_LBUTTON) != 0, (w & MK_RBUTTON) != 0, (w & MK_MBUTTON) != 0,
                (w & MK_XBUTTON1) != 0, (w & MK_XBUTTON2) != 0, wheel, GET_X_LPARAM(m.lParam),
                GET_Y_LPARAM(m.lParam), c.mouseContext);
    }
    bool noFurtherProcessing = false;
    if (c.msgProc)
        c.msgProc((HWND)f.window, m.message, m.wParam, m.lParam, &noFurtherProcessing,
                  c.msgProcContext);
    if (!noFurtherProcessing) defaultHandling(m);
}

// Sleeps `seconds`, in slices, so that a long frame time still lets a
// signal or the window's end stop the program at once.
void sleepUnlessInterrupted(double seconds) {
    using clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kSlice{20};
    const clock::time_point end =
        clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    while (!terminationRequested() && !windowWatchSaysGone()) {
        const clock::duration left = end - clock::now();
        if (left <= clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min<clock::duration>(left, kSlice));
    }
}

void renderFrame() {
    FrameworkState& f = framework();
    const FrameworkCallbacks& c = f.callbacks;
    double elapsed;
    if (f.switches.constantFrameTime) {
        // Scripted time: every frame is the same step, also while paused
        // the time stands still.
        elapsed = f.timer.IsStopped() ? 0.0 : *f.switches.constantFrameTime;
        f.frameTime += elapsed;
    } else {
        f.frameTime = f.timer.GetTime();
        elapsed = f.frameTime - f.lastFrameTime;
        if (elapsed < 0) elapsed = 0;
    }
    f.lastFrameTime = f.frameTime;
    if (c.frameMove) c.frameMove(f.device, f.frameTime, (float)elapsed, c.frameMoveContext);
    if (f.failed || !f.resetDone) return;
    if (c.frameRender) c.frameRender(f.device, f.frameTime, (float)elapsed, c.frameRenderContext);
    if (f.failed || !f.resetDone) return;
    const double presentStart = f.timer.GetAbsoluteTime();
    f.device->Present(nullptr, nullptr, nullptr, nullptr);
    // With vsync on no frame comes sooner than the display's next refresh,
    // also where the swap itself does not wait for it; none comes sooner than
    // the minimum frame time either.
    const double presented = f.timer.GetAbsoluteTime();
    // A picture handed over through shared memory never waits for the
    // display, however long the rendering it finishes takes.
    const double presentSeconds = f.context && !f.context->presentMayWaitForDisplay()
                                      ? 0.0
                                      : presented - presentStart;
    const double wait = f.pacer.waitAfterPresent(presented, presentSeconds,
                                                 f.settings.pp.PresentationInterval != 0);
    if (wait > 0) sleepUnlessInterrupted(wait);
    ++f.frames;
    updateFrameStats();
    if (f.switches.quitAfterFrame && f.frames >= (uint64_t)*f.switches.quitAfterFrame)
        f.quitRequested = true;
}

void closeWindow() {
    FrameworkState& f = framework();
    stopWindowWatch();
    if (f.existingWindow) releaseExistingWindow(f.window, f.existingWindowId);
    if (f.window) SDL_DestroyWindow(f.window), f.window = nullptr;
    if (f.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO), f.videoStarted = false;
}

}  // namespace

bool startUpCutShort() {
    if (!terminationRequested() && !windowWatchSaysGone()) return false;
    framework().quitRequested = true;
    return true;
}

bool DXUTInterruptRequested() {
    if (terminationRequested() || windowWatchSaysGone()) return true;
    SDL_PumpEvents();
    SDL_Event events[64];
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
    for (int i = 0; i < count; ++i) {
        const SDL_Event& e = events[i];
        if (e.type == SDL_QUIT) return true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE && framework().hotkeys)
            return true;
    }
    return false;
}

HRESULT DXUTMainLoop(HACCEL) {
    FrameworkState& f = framework();
    MessageTranslator translator;
    WindowMessage message;
    SDL_Event event;
    if (!f.failed && !f.device) DXUTCreateDevice();
    f.timer.Reset();
    f.lastFrameTime = f.frameTime = 0;
    while (!f.quitRequested) {
        // A signal, or the window gone from under the program, ends it as
        // closing the window does.
        if (terminationRequested() || windowWatchSaysGone()) break;
        while (!f.quitRequested && SDL_PollEvent(&event))
            if (translator.translate(event, &message)) dispatch(message);
        if (f.quitRequested) break;
        applyPendingDeviceChanges();
        if (f.quitRequested) break;
        if (!f.device || !f.resetDone || f.minimised) {
            SDL_WaitEventTimeout(nullptr, 50);  // nothing to draw: wait for the next event
            continue;
        }
        renderFrame();
    }
    shutDownDevice();
    closeWindow();
    return f.failed ? E_FAIL : S_OK;
}
