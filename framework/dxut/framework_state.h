// The framework's process-wide state, shared by its source files. Internal to
// platform/dxut.
#pragma once

#include <string>
#include <vector>

#include "framework/dxut/dxut.h"
#include "framework/dxut/frame_pacer.h"
#include "framework/dxut/framework_switches.h"

struct SDL_Window;
class SdlWindowContext;

struct FrameworkCallbacks {
    DXUTDeviceCreatedCallback created = nullptr;
    void* createdContext = nullptr;
    DXUTDeviceResetCallback reset = nullptr;
    void* resetContext = nullptr;
    DXUTDeviceLostCallback lost = nullptr;
    void* lostContext = nullptr;
    DXUTDeviceDestroyedCallback destroyed = nullptr;
    void* destroyedContext = nullptr;
    DXUTMsgProcCallback msgProc = nullptr;
    void* msgProcContext = nullptr;
    DXUTKeyboardCallback keyboard = nullptr;
    void* keyboardContext = nullptr;
    DXUTMouseCallback mouse = nullptr;
    void* mouseContext = nullptr;
    bool mouseMoves = false;
    DXUTFrameMoveCallback frameMove = nullptr;
    void* frameMoveContext = nullptr;
    DXUTFrameRenderCallback frameRender = nullptr;
    void* frameRenderContext = nullptr;
    DXUTIsDeviceAcceptableCallback acceptable = nullptr;
    DXUTModifyDeviceSettingsCallback modify = nullptr;
    void* deviceChoiceContext = nullptr;
};

struct FrameworkState {
    // DXUTInit
    bool initialised = false;
    bool hotkeys = true;
    bool errorBoxes = true;
    FrameworkSwitches switches;

    // fatal errors end everything
    bool failed = false;
    int exitCode = DXUT_EXIT_OK;

    // the window
    SDL_Window* window = nullptr;
    bool videoStarted = false;
    std::string title = "Application";
    int windowedWidth = 640, windowedHeight = 480;  // client size while windowed
    int fullScreenWidth = 0, fullScreenHeight = 0;  // last full-screen resolution (0: the desktop's)
    bool showCursorFullScreen = true, clipCursorFullScreen = true;
    bool existingWindow = false;      // DXUTUseExistingWindow: draw into a window not ours
    unsigned long existingWindowId = 0;

    // the device
    IDirect3D9 d3d;
    IDirect3DDevice9* device = nullptr;
    SdlWindowContext* context = nullptr;  // owned by the device
    DXUTDeviceSettings settings{};
    D3DSURFACE_DESC backBuffer{};
    bool createdCalled = false;  // created callback ran and destroyed has not
    bool resetDone = false;      // reset callback succeeded and lost has not run
    bool softwareReference = false;  // the REF device runs on a software renderer
    bool changePending = false;
    DXUTDeviceSettings pendingSettings{};

    // the loop
    FrameworkCallbacks callbacks;
    bool quitRequested = false;
    bool minimised = false;
    uint64_t frames = 0;
    CDXUTTimer timer;
    double frameTime = 0;      // time handed to the frame callbacks
    double lastFrameTime = 0;
    FramePacer pacer;  // spaces frames a refresh apart when vsync is on

    // statistics
    wchar_t frameStats[256] = L"";
    wchar_t deviceStats[256] = L"";
    double statsSince = 0;
    uint64_t statsFrames = 0;
};

FrameworkState& framework();

// ---- shared between the framework's files
// Reports a framework error (message box or standard error) without ending.
void reportFrameworkError(const std::string& text);
// Reports and ends: the loop stops, later calls do nothing.
void failFramework(int exitCode, const std::string& text);
// The client sizes the settings dialog offers for windowed or full screen.
std::vector<std::pair<int, int>> frameworkResolutionChoices(bool windowed);
// Applies pending setting changes and a new client size; used by the loop.
void applyPendingDeviceChanges();
void noteClientSize(int width, int height);
// True, and the loop is to end, once a signal or the window's end asks the
// program to stop: start-up takes no further step then.
bool startUpCutShort();
// Lost, destroyed, release and the leak report; used when the loop ends.
void shutDownDevice();
void updateDeviceStats();
void updateFrameStats();
void applyCursorSettings();
