// The framework's start, its callback setters and what the program reads.
#include <SDL.h>

#include <cstdio>

#include "framework/dxut/framework_state.h"
#include "framework/win32/termination_signals.h"
#include "framework/win32/command_line.h"
#include "framework/win32/messagebox.h"
#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"

// The one state shared by the framework's functions. It is built on the first call, so it is ready
// even for a caller that runs before main.
FrameworkState& framework() {
    static FrameworkState state;
    return state;
}

void reportFrameworkError(const std::string& text) {
    FrameworkState& f = framework();
    if (f.errorBoxes) {
        MessageBoxA(nullptr, text.c_str(), f.title.c_str(), MB_OK | MB_ICONERROR);
    } else {
        std::fprintf(stderr, "%s: %s\n", f.title.c_str(), text.c_str());
        std::fflush(stderr);
    }
}

// Reports the error, then marks the framework as failed and asks the loop to end. Only the first
// failure is reported and sets the exit code here; later ones, often its consequences, return at
// once.
void failFramework(int exitCode, const std::string& text) {
    FrameworkState& f = framework();
    if (f.failed) return;
    reportFrameworkError(text);
    f.failed = true;
    f.exitCode = exitCode;
    f.quitRequested = true;
}

// Must come before a failure: once the framework has failed it changes nothing and returns E_FAIL.
// The switches are applied after the arguments, so they can turn off error boxes the program asked
// for.
HRESULT DXUTInit(bool parseCommandLine, bool handleDefaultHotkeys, bool showMessageBoxOnError) {
    FrameworkState& f = framework();
    if (f.failed) return E_FAIL;
    f.initialised = true;
    catchTerminationSignals();
    f.hotkeys = handleDefaultHotkeys;
    f.errorBoxes = showMessageBoxOnError;
    if (!parseCommandLine) return S_OK;
    std::string error;
    // The result is looked at only after the message-box switches, so that even the report of a
    // bad switch obeys them and goes to stderr.
    const bool parsed = parseFrameworkSwitches(processArguments(), &f.switches, &error);
    if (f.switches.noErrorMessageBoxes || f.switches.automation) {
        // Scripted runs: nothing may wait for a dialog to be closed.
        f.errorBoxes = false;
        setMessageBoxesShown(false);
    }
    if (!parsed) {
        failFramework(DXUT_EXIT_BAD_SWITCH, error);
        return E_INVALIDARG;
    }
    return S_OK;
}

// ---- callbacks

void DXUTSetCallbackDeviceCreated(DXUTDeviceCreatedCallback callback, void* userContext) {
    // The context pointer is kept as given and handed back on each call; the program must keep
    // what it points to alive as long as the callback is set.
    framework().callbacks.created = callback;
    framework().callbacks.createdContext = userContext;
}
void DXUTSetCallbackDeviceReset(DXUTDeviceResetCallback callback, void* userContext) {
    framework().callbacks.reset = callback;
    framework().callbacks.resetContext = userContext;
}
void DXUTSetCallbackDeviceLost(DXUTDeviceLostCallback callback, void* userContext) {
    framework().callbacks.lost = callback;
    framework().callbacks.lostContext = userContext;
}
void DXUTSetCallbackDeviceDestroyed(DXUTDeviceDestroyedCallback callback, void* userContext) {
    framework().callbacks.destroyed = callback;
    framework().callbacks.destroyedContext = userContext;
}
void DXUTSetCallbackMsgProc(DXUTMsgProcCallback callback, void* userContext) {
    framework().callbacks.msgProc = callback;
    framework().callbacks.msgProcContext = userContext;
}
void DXUTSetCallbackKeyboard(DXUTKeyboardCallback callback, void* userContext) {
    framework().callbacks.keyboard = callback;
    framework().callbacks.keyboardContext = userContext;
}
void DXUTSetCallbackFrameRender(DXUTFrameRenderCallback callback, void* userContext) {
    framework().callbacks.frameRender = callback;
    framework().callbacks.frameRenderContext = userContext;
}
void DXUTSetCallbackFrameMove(DXUTFrameMoveCallback callback, void* userContext) {
    framework().callbacks.frameMove = callback;
    framework().callbacks.frameMoveContext = userContext;
}
void DXUTSetCallbackMouse(DXUTMouseCallback callback, bool includeMouseMove, void* userContext) {
    framework().callbacks.mouse = callback;
    framework().callbacks.mouseMoves = includeMouseMove;
    framework().callbacks.mouseContext = userContext;
}

// ---- what the program reads

int DXUTGetExitCode() { return framework().exitCode; }

void DXUTShutdown(int exitCode) {
    FrameworkState& f = framework();
    // An exit code already set by a failure wins: after DXUT_EXIT_DEVICE_FAILED, a shutdown with 0
    // still ends with the failure's code.
    if (f.exitCode == DXUT_EXIT_OK) f.exitCode = exitCode;
    f.quitRequested = true;
}

IDirect3D9* DXUTGetD3DObject() { return &framework().d3d; }
// Null until the device is made and again once it is released, including between the two devices
// of a type change.
IDirect3DDevice9* DXUTGetD3DDevice() { return framework().device; }
HWND DXUTGetHWND() { return (HWND)framework().window; }
// The address stays the same for the whole run; the contents are replaced at each creation and
// reset.
const D3DSURFACE_DESC* DXUTGetBackBufferSurfaceDesc() { return &framework().backBuffer; }
DXUTDeviceSettings DXUTGetDeviceSettings() {
    FrameworkState& f = framework();
    // A change still waiting counts as current, so a second request builds on the first instead of
    // undoing it.
    return f.changePending ? f.pendingSettings : f.settings;
}
bool DXUTIsWindowed() { return DXUTGetDeviceSettings().pp.Windowed != FALSE; }
const wchar_t* DXUTGetFrameStats() { return framework().frameStats; }
const wchar_t* DXUTGetDeviceStats() { return framework().deviceStats; }
CDXUTTimer* DXUTGetGlobalTimer() { return &framework().timer; }

// Also restarts the pacer, so the next frame is not measured against the old spacing.
void DXUTSetMinimumFrameTime(double seconds) { framework().pacer.setMinimumFrameTime(seconds); }
