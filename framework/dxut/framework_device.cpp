// The framework's device: choosing the device type, creating, resetting and
// changing the device with the program's callbacks around each step, and
// releasing it at the end.
#include <SDL.h>

#include <algorithm>

#include "framework/dxut/existing_window.h"
#include "framework/dxut/framework_state.h"
#include "framework/dxut/sdl_window_context.h"

namespace {

const char* kLeakText =
    "The D3D device has a non-zero reference count, meaning some objects were not released.";

const char* deviceTypeName(D3DDEVTYPE type) { return type == D3DDEVTYPE_REF ? "REF" : "HAL"; }

std::string failureText(const std::string& what, HRESULT hr) {
    return what + " (" + resultName(hr) + ").";
}

// Falls back to 1024 x 768 when SDL gives no usable mode, so callers need no check for zero.
void desktopSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 1024;
        *height = 768;
    }
}

// The windowed and the full-screen back-buffer sizes: the switches over the
// suggested size (640 x 480 without one) and the desktop's.
void switchedSizes(int suggestedWidth, int suggestedHeight, int desktopWidth, int desktopHeight,
                   int windowedSize[2], int fullScreenSize[2]) {
    const FrameworkSwitches& s = framework().switches;
    // Width and height are settled separately: with a width switch of 800 alone and a suggestion
    // of 1024 x 600, the window becomes 800 x 600.
    windowedSize[0] = s.width ? *s.width : suggestedWidth > 0 ? suggestedWidth : 640;
    windowedSize[1] = s.height ? *s.height : suggestedHeight > 0 ? suggestedHeight : 480;
    fullScreenSize[0] = s.width ? *s.width : desktopWidth;
    fullScreenSize[1] = s.height ? *s.height : desktopHeight;
}

// Asks the program about a device type through its callback; without a callback, a type whose caps
// can be read is accepted.
bool acceptedByProgram(D3DDEVTYPE type, bool windowed) {
    FrameworkState& f = framework();
    D3DCAPS9 caps;
    if (FAILED(f.d3d.GetDeviceCaps(0, type, &caps))) return false;
    if (!f.callbacks.acceptable) return true;
    return f.callbacks.acceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, windowed,
                                  f.callbacks.deviceChoiceContext);
}

// The behaviour flags the caps allow, then the program's changes, then the
// vertex-processing switches. False when the program refuses the settings.
bool settleBehaviour(DXUTDeviceSettings* settings) {
    FrameworkState& f = framework();
    D3DCAPS9 caps;
    f.d3d.GetDeviceCaps(0, settings->DeviceType, &caps);
    // Overwrites whatever flags the settings came with, so a requested BehaviorFlags value lasts
    // only if the program's callback sets it again.
    settings->BehaviorFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                                  ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
                                  : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (f.callbacks.modify && !f.callbacks.modify(settings, &caps, f.callbacks.deviceChoiceContext))
        return false;
    // Applied after the program's callback, so the command line has the last word on vertex
    // processing.
    switch (f.switches.vertexProcessing) {
        case VertexProcessingSwitch::PureHardware:
            settings->BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
            break;
        case VertexProcessingSwitch::Hardware:
            settings->BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
            break;
        case VertexProcessingSwitch::Software:
            settings->BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
            break;
        case VertexProcessingSwitch::None: break;
    }
    return true;
}

// Puts the window in the mode of the settings and shows it. An existing
// window keeps its size and state: the back buffer follows it instead.
void applyWindowMode(const D3DPRESENT_PARAMETERS& pp) {
    FrameworkState& f = framework();
    if (f.existingWindow) {
        f.windowedWidth = (int)pp.BackBufferWidth;
        f.windowedHeight = (int)pp.BackBufferHeight;
    } else if (pp.Windowed) {
        // Full screen is left before the size is read and set, so that both concern the window's
        // windowed state.
        if (SDL_GetWindowFlags(f.window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(f.window, 0);
        int w = 0, h = 0;
        SDL_GetWindowSize(f.window, &w, &h);
        if (w != (int)pp.BackBufferWidth || h != (int)pp.BackBufferHeight)
            SDL_SetWindowSize(f.window, (int)pp.BackBufferWidth, (int)pp.BackBufferHeight);
        f.windowedWidth = (int)pp.BackBufferWidth;
        f.windowedHeight = (int)pp.BackBufferHeight;
    } else {
        // Desktop full screen leaves the display's mode alone. The back buffer may therefore be
        // smaller than the screen, and its size is remembered for the next toggle.
        SDL_SetWindowFullscreen(f.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        f.fullScreenWidth = (int)pp.BackBufferWidth;
        f.fullScreenHeight = (int)pp.BackBufferHeight;
    }
    if (!f.existingWindow) SDL_ShowWindow(f.window);
    // The drawable is measured in pixels after the mode change, since it can differ from both the
    // window's size and the back buffer's. It needs f.context to be set already.
    if (f.context) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(f.window, &w, &h);
        f.context->setDrawableSize(w, h);
    }
}

void recordBackBuffer(const D3DPRESENT_PARAMETERS& pp) {
    FrameworkState& f = framework();
    f.backBuffer = {pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                    pp.BackBufferWidth, pp.BackBufferHeight};
}

// Pairs each lost call with an earlier reset. The flag is cleared before the callback runs, so a
// second call, as at shutdown after a failed reset, does nothing.
void runLost() {
    FrameworkState& f = framework();
    if (!f.resetDone) return;
    f.resetDone = false;
    if (f.callbacks.lost) f.callbacks.lost(f.callbacks.lostContext);
}

// Pairs destroyed with created in the same way. Callers run runLost first, so the program gives up
// its reset resources before its device objects.
void runDestroyed() {
    FrameworkState& f = framework();
    if (!f.createdCalled) return;
    f.createdCalled = false;
    if (f.callbacks.destroyed) f.callbacks.destroyed(f.callbacks.destroyedContext);
}

// Runs the reset callback on the present device; a failure releases what the
// callback made (lost) and ends the loop. A reset the program cut short
// because it is to end is no failure.
void runReset() {
    FrameworkState& f = framework();
    if (startUpCutShort()) return;
    HRESULT hr = f.callbacks.reset ? f.callbacks.reset(f.device, &f.backBuffer, f.callbacks.resetContext)
                                   : S_OK;
    // Set even when the callback failed, because runLost does nothing without it and the half-made
    // resources would stay.
    f.resetDone = true;
    if (FAILED(hr)) {
        runLost();
        // Asked again because the request to end may have come while the callback ran, which would
        // explain its failure.
        if (startUpCutShort()) return;
        failFramework(DXUT_EXIT_RESET_FAILED,
                      failureText("The program could not set up its resources on the reset device", hr));
    }
}

// Releases the device; true when nothing else held it.
bool releaseDevice() {
    FrameworkState& f = framework();
    if (!f.device) return true;
    // The count left after the framework's own reference goes is the number of references still
    // held elsewhere; anything above 0 means the program kept something.
    const ULONG left = f.device->Release();
    f.device = nullptr;
    // The context was moved into the device at creation, so this plain pointer must not outlive
    // the framework's hold on the device.
    f.context = nullptr;
    return left == 0;
}

// Makes a device of settings.DeviceType on a new context (or on `context`
// when one is given), then runs created and reset.
void createDevice(const DXUTDeviceSettings& settings, std::unique_ptr<SdlWindowContext> context) {
    FrameworkState& f = framework();
    std::string reason;
    if (!context) context = SdlWindowContext::create(f.window, &reason);
    if (!context) {
        failFramework(DXUT_EXIT_DEVICE_FAILED, std::string("The ") + deviceTypeName(settings.DeviceType) +
                                                   " device cannot be made: " + reason + ".");
        return;
    }
    f.d3d.noteDriverLimits(context->maxTextureSize());
    // Ownership moves to the device further down; this pointer lets the framework go on setting
    // the drawable size and swap interval.
    SdlWindowContext* raw = context.get();
    f.context = raw;
    f.settings = settings;
    f.settings.pp.hDeviceWindow = (HWND)f.window;
    // Comes after f.context is set, so that the new context learns the drawable size of the mode
    // just entered.
    applyWindowMode(f.settings.pp);
    raw->setSwapInterval((int)f.settings.pp.PresentationInterval);
    f.pacer.setRefreshRate(displayRefreshRate(f.window));
    f.softwareReference = settings.DeviceType == D3DDEVTYPE_REF && raw->isSoftwareRenderer();
    if (startUpCutShort()) return;
    HRESULT hr = IDirect3DDevice9::create(std::move(context), f.settings.pp, settings.DeviceType, &f.device);
    if (FAILED(hr)) {
        // The context was handed over with the failed call, so the framework drops its pointer
        // rather than keep one it no longer owns.
        f.context = nullptr;
        failFramework(DXUT_EXIT_DEVICE_FAILED,
                      failureText(std::string("The ") + deviceTypeName(settings.DeviceType) +
                                      " device with a back buffer of " +
                                      std::to_string(settings.pp.BackBufferWidth) + " x " +
                                      std::to_string(settings.pp.BackBufferHeight) +
                                      " pixels cannot be made",
                                  hr));
        return;
    }
    // Takes the parameters back from the device, so the recorded back buffer and the statistics
    // line describe what was made, not what was asked.
    f.settings.pp = f.device->presentParameters();
    recordBackBuffer(f.settings.pp);
    updateDeviceStats();
    applyCursorSettings();
    if (startUpCutShort()) return;
    // Set before the callback runs, so that a callback failing halfway is still followed by
    // destroyed at shutdown. Lost is not called then, as no reset took place.
    f.createdCalled = true;
    hr = f.callbacks.created ? f.callbacks.created(f.device, &f.backBuffer, f.callbacks.createdContext)
                             : S_OK;
    if (FAILED(hr)) {
        failFramework(DXUT_EXIT_CREATED_CALLBACK_FAILED,
                      failureText("The program could not set up its objects on the new device", hr));
        return;
    }
    runReset();
}

void resetDevice(const DXUTDeviceSettings& settings) {
    FrameworkState& f = framework();
    // Direct3D 9 refuses a reset while default-pool resources exist, so the program must release
    // them first.
    runLost();
    // Works on a copy because Reset may write to the parameters. If it fails, f.settings still
    // describes the earlier state.
    DXUTDeviceSettings next = settings;
    next.pp.hDeviceWindow = (HWND)f.window;
    applyWindowMode(next.pp);
    HRESULT hr = f.device->Reset(&next.pp);
    if (FAILED(hr)) {
        failFramework(DXUT_EXIT_RESET_FAILED,
                      failureText("The device cannot be reset to a back buffer of " +
                                      std::to_string(next.pp.BackBufferWidth) + " x " +
                                      std::to_string(next.pp.BackBufferHeight) + " pixels",
                                  hr));
        return;
    }
    // Must come before f.settings is overwritten below, or the old and the new interval would
    // always compare equal.
    if (next.pp.PresentationInterval != f.settings.pp.PresentationInterval)
        f.context->setSwapInterval((int)next.pp.PresentationInterval);
    // A reset can take many frames' time; the pacer then counts from the next frame instead of the
    // one before the reset.
    f.pacer.restart();
    f.settings = next;
    recordBackBuffer(f.settings.pp);
    updateDeviceStats();
    applyCursorSettings();
    runReset();
}

// A change within one device type is a reset; HAL to REF or back needs a new device, because Reset
// cannot change the type.
void changeDevice(const DXUTDeviceSettings& settings) {
    FrameworkState& f = framework();
    if (settings.DeviceType == f.settings.DeviceType) {
        resetDevice(settings);
        return;
    }
    runLost();
    runDestroyed();
    // Objects still held are reported, but the change goes on; the new device gets a context of
    // its own.
    if (!releaseDevice()) reportFrameworkError(kLeakText);
    createDevice(settings, nullptr);
}

}  // namespace

// Works out the size before there is a device, measuring on a separate X connection instead of
// through SDL. A size that cannot be measured stays 0 x 0, unless size switches fill it in for
// full screen.
void DXUTPlannedBackBufferSize(bool windowed, int suggestedWidth, int suggestedHeight, int* width,
                               int* height) {
    FrameworkState& f = framework();
    *width = *height = 0;
    if (f.existingWindow) {
        measureExistingWindow(f.existingWindowId, width, height);
        return;
    }
    if (f.switches.windowed) windowed = *f.switches.windowed;
    int desktopWidth = 0, desktopHeight = 0;
    if (!windowed) measureExistingWindow(DXUT_ROOT_WINDOW, &desktopWidth, &desktopHeight);
    int windowedSize[2], fullScreenSize[2];
    switchedSizes(suggestedWidth, suggestedHeight, desktopWidth, desktopHeight, windowedSize,
                  fullScreenSize);
    *width = windowed ? windowedSize[0] : fullScreenSize[0];
    *height = windowed ? windowedSize[1] : fullScreenSize[1];
}

// Chooses a device type, settles the settings and makes the device. A call while a device exists
// succeeds without changing anything, and a missing window is created first.
HRESULT DXUTCreateDevice(UINT adapter, bool windowed, int suggestedWidth, int suggestedHeight,
                         DXUTIsDeviceAcceptableCallback isAcceptable,
                         DXUTModifyDeviceSettingsCallback modifySettings, void* userContext) {
    FrameworkState& f = framework();
    if (f.failed) return E_FAIL;
    if (f.device) return S_OK;
    if (!f.window) DXUTCreateWindow(nullptr);
    if (f.failed) return E_FAIL;
    if (startUpCutShort()) return E_ABORT;
    const FrameworkSwitches& s = f.switches;
    if (s.adapter) adapter = (UINT)*s.adapter;
    if (adapter != 0) {
        failFramework(DXUT_EXIT_DEVICE_FAILED, "There is no adapter " + std::to_string(adapter) +
                                                   ": adapter 0 is the only one.");
        return D3DERR_INVALIDCALL;
    }
    if (s.windowed) windowed = *s.windowed;
    if (f.existingWindow) {
        // The back buffer has the existing window's size, whatever was asked.
        windowed = true;
        SDL_GetWindowSize(f.window, &suggestedWidth, &suggestedHeight);
    }
    // Kept beyond this call: later changes of type ask the acceptance callback again, and each
    // requested change runs the modify callback.
    f.callbacks.acceptable = isAcceptable;
    f.callbacks.modify = modifySettings;
    f.callbacks.deviceChoiceContext = userContext;

    DXUTDeviceSettings settings{};
    settings.AdapterOrdinal = 0;
    settings.AdapterFormat = D3DFMT_X8R8G8B8;
    D3DPRESENT_PARAMETERS& pp = settings.pp;
    int desktopWidth = 0, desktopHeight = 0;
    desktopSize(&desktopWidth, &desktopHeight);
    int windowedSize[2], fullScreenSize[2];
    switchedSizes(suggestedWidth, suggestedHeight, desktopWidth, desktopHeight, windowedSize,
                  fullScreenSize);
    // The size switches apply to the window the framework makes, and to full
    // screen only when it starts there.
    f.windowedWidth = f.existingWindow ? suggestedWidth : windowedSize[0];
    f.windowedHeight = f.existingWindow ? suggestedHeight : windowedSize[1];
    // With switches for 800 x 600 on a 1920 x 1080 desktop, a windowed start remembers 1920 x 1080
    // for full screen, while a full-screen start uses 800 x 600 for both.
    f.fullScreenWidth = windowed ? desktopWidth : fullScreenSize[0];
    f.fullScreenHeight = windowed ? desktopHeight : fullScreenSize[1];
    pp.BackBufferWidth = (UINT)(windowed ? f.windowedWidth : f.fullScreenWidth);
    pp.BackBufferHeight = (UINT)(windowed ? f.windowedHeight : f.fullScreenHeight);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = (HWND)f.window;
    pp.Windowed = windowed ? TRUE : FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = 1;

    // Order is preference: HAL is tried before REF, and a force switch leaves just one of them in
    // the list.
    std::vector<D3DDEVTYPE> candidates;
    if (s.deviceType != DeviceTypeSwitch::ForceRef) candidates.push_back(D3DDEVTYPE_HAL);
    if (s.deviceType != DeviceTypeSwitch::ForceHal) candidates.push_back(D3DDEVTYPE_REF);
    std::unique_ptr<SdlWindowContext> context;
    std::string reason;
    // Tells the two failures apart at the end: no context could be made at all, or contexts were
    // made but the program accepted no type.
    bool anyContext = false;
    for (D3DDEVTYPE type : candidates) {
        context = SdlWindowContext::create(f.window, &reason);
        if (startUpCutShort()) return E_ABORT;
        if (!context) continue;
        anyContext = true;
        // The limits come from a live context, so one is made before the program judges the caps.
        f.d3d.noteDriverLimits(context->maxTextureSize());
        if (acceptedByProgram(type, windowed)) {
            settings.DeviceType = type;
            break;
        }
        // The refused type's context goes before the next one is made for the same window.
        context.reset();
    }
    if (!context) {
        if (anyContext)
            failFramework(DXUT_EXIT_NO_ACCEPTABLE_DEVICE,
                          "No device type offered here (HAL, REF) meets the program's requirements.");
        else
            failFramework(DXUT_EXIT_DEVICE_FAILED, "No device can be made: " + reason + ".");
        return D3DERR_NOTAVAILABLE;
    }
    if (!settleBehaviour(&settings)) {
        failFramework(DXUT_EXIT_NO_ACCEPTABLE_DEVICE, "The program refused the device settings.");
        return D3DERR_NOTAVAILABLE;
    }
    // Hands over the context the choice was made with, so no second one is created.
    createDevice(settings, std::move(context));
    return f.failed ? E_FAIL : S_OK;
}

// Checks a request and queues it; applyPendingDeviceChanges carries it out later. A refused
// request leaves an earlier pending change as it was, since nothing is stored before the last
// check.
HRESULT DXUTChangeDeviceSettings(const DXUTDeviceSettings& requested) {
    FrameworkState& f = framework();
    if (f.failed || !f.device) return E_FAIL;
    if (requested.AdapterOrdinal != 0 ||
        (requested.DeviceType != D3DDEVTYPE_HAL && requested.DeviceType != D3DDEVTYPE_REF) ||
        requested.pp.BackBufferWidth == 0 || requested.pp.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    DXUTDeviceSettings settings = requested;
    if (f.existingWindow) {
        // Only the device type and the behaviour can change in a window not ours.
        settings.pp.Windowed = TRUE;
        settings.pp.BackBufferWidth = f.settings.pp.BackBufferWidth;
        settings.pp.BackBufferHeight = f.settings.pp.BackBufferHeight;
    }
    const DeviceTypeSwitch only = f.switches.deviceType;
    if ((only == DeviceTypeSwitch::ForceHal && settings.DeviceType != D3DDEVTYPE_HAL) ||
        (only == DeviceTypeSwitch::ForceRef && settings.DeviceType != D3DDEVTYPE_REF)) {
        reportFrameworkError(std::string("The ") + deviceTypeName(settings.DeviceType) +
                             " device type is switched off by the command line.");
        return D3DERR_NOTAVAILABLE;
    }
    // The program is asked only when the type differs from the running device's; a change of size
    // or mode alone skips this.
    if (settings.DeviceType != f.settings.DeviceType &&
        !acceptedByProgram(settings.DeviceType, settings.pp.Windowed != FALSE)) {
        reportFrameworkError(std::string("The ") + deviceTypeName(settings.DeviceType) +
                             " device type does not meet the program's requirements.");
        return D3DERR_NOTAVAILABLE;
    }
    if (!settleBehaviour(&settings)) return D3DERR_NOTAVAILABLE;
    f.pendingSettings = settings;
    f.changePending = true;
    return S_OK;
}

HRESULT DXUTToggleFullScreen() {
    FrameworkState& f = framework();
    if (f.failed || !f.device || f.existingWindow) return E_FAIL;
    // Starts from the pending settings, so two toggles before the change is applied lead back to
    // the mode in use.
    DXUTDeviceSettings settings = DXUTGetDeviceSettings();
    if (settings.pp.Windowed) {
        // Covers a full-screen size that was never settled; a zero size would be refused as an
        // invalid call.
        if (f.fullScreenWidth <= 0 || f.fullScreenHeight <= 0)
            desktopSize(&f.fullScreenWidth, &f.fullScreenHeight);
        settings.pp.Windowed = FALSE;
        settings.pp.BackBufferWidth = (UINT)f.fullScreenWidth;
        settings.pp.BackBufferHeight = (UINT)f.fullScreenHeight;
    } else {
        settings.pp.Windowed = TRUE;
        settings.pp.BackBufferWidth = (UINT)f.windowedWidth;
        settings.pp.BackBufferHeight = (UINT)f.windowedHeight;
    }
    return DXUTChangeDeviceSettings(settings);
}

HRESULT DXUTToggleREF() {
    FrameworkState& f = framework();
    if (f.failed || !f.device) return E_FAIL;
    DXUTDeviceSettings settings = DXUTGetDeviceSettings();
    // Only the type is flipped here. The force switches and the program's acceptance are checked
    // by DXUTChangeDeviceSettings, which can still refuse.
    settings.DeviceType = settings.DeviceType == D3DDEVTYPE_HAL ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    return DXUTChangeDeviceSettings(settings);
}

// Follows a new window size: the context is told at once, the back buffer through a pending
// change. Several sizes arriving before that change is applied cost one reset, with the last size.
void noteClientSize(int width, int height) {
    FrameworkState& f = framework();
    if (f.context && f.window) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(f.window, &w, &h);
        f.context->setDrawableSize(w, h);
    }
    // A window without area counts as minimised and keeps its back buffer, since a size of 0 is no
    // valid one.
    f.minimised = width <= 0 || height <= 0;
    if (f.minimised || !f.device) return;
    DXUTDeviceSettings settings = DXUTGetDeviceSettings();
    if (!settings.pp.Windowed) return;  // full screen keeps its resolution, stretched
    // Compares with the pending size when there is one, so a repeated event queues nothing new.
    if ((int)settings.pp.BackBufferWidth == width && (int)settings.pp.BackBufferHeight == height)
        return;
    settings.pp.BackBufferWidth = (UINT)width;
    settings.pp.BackBufferHeight = (UINT)height;
    f.windowedWidth = width;
    f.windowedHeight = height;
    // Queued directly, without DXUTChangeDeviceSettings: only the size differs, so the program's
    // callbacks are not asked again.
    f.pendingSettings = settings;
    f.changePending = true;
}

void applyPendingDeviceChanges() {
    FrameworkState& f = framework();
    if (!f.changePending || f.failed || !f.device) return;
    // Cleared before the change runs, so that a request made by one of the program's callbacks
    // stays pending for the next call.
    f.changePending = false;
    // A copy, because such a request overwrites f.pendingSettings while changeDevice is still
    // reading its argument.
    const DXUTDeviceSettings settings = f.pendingSettings;
    const D3DPRESENT_PARAMETERS& now = f.settings.pp;
    const bool same = settings.DeviceType == f.settings.DeviceType &&
                      settings.BehaviorFlags == f.settings.BehaviorFlags &&
                      settings.pp.Windowed == now.Windowed &&
                      settings.pp.BackBufferWidth == now.BackBufferWidth &&
                      settings.pp.BackBufferHeight == now.BackBufferHeight &&
                      settings.pp.PresentationInterval == now.PresentationInterval;
    // Equal settings are skipped only while the program's reset resources stand; without them the
    // reset is what brings them back.
    if (same && f.resetDone) return;
    changeDevice(settings);
}

void shutDownDevice() {
    FrameworkState& f = framework();
    // A change still waiting is dropped, so nothing can rebuild the device during the end.
    f.changePending = false;
    if (!f.device) return;
    runLost();
    runDestroyed();
    if (!releaseDevice()) {
        reportFrameworkError(kLeakText);
        // Leaked objects set the exit code only when nothing failed earlier, so the first cause
        // stays visible.
        if (f.exitCode == DXUT_EXIT_OK) f.exitCode = DXUT_EXIT_OBJECTS_NOT_RELEASED;
    }
}

std::vector<std::pair<int, int>> frameworkResolutionChoices(bool windowed) {
    FrameworkState& f = framework();
    static const std::pair<int, int> standard[] = {{640, 480},   {800, 600},   {1024, 768},
                                                   {1280, 720},  {1280, 1024}, {1600, 900},
                                                   {1920, 1080}, {2560, 1440}};
    int desktopWidth = 0, desktopHeight = 0;
    desktopSize(&desktopWidth, &desktopHeight);
    std::vector<std::pair<int, int>> choices;
    // Both sides must fit: a 1366 x 768 desktop keeps 1280 x 720 but not 1280 x 1024.
    for (const auto& size : standard)
        if (size.first <= desktopWidth && size.second <= desktopHeight) choices.push_back(size);
    if (windowed) {
        choices.push_back({f.windowedWidth, f.windowedHeight});
    } else {
        choices.push_back({desktopWidth, desktopHeight});
        const int modes = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < modes; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0) choices.push_back({mode.w, mode.h});
        }
        if (f.fullScreenWidth > 0) choices.push_back({f.fullScreenWidth, f.fullScreenHeight});
    }
    const DXUTDeviceSettings now = DXUTGetDeviceSettings();
    // The size in use, or about to be, is offered even when it is not a standard one, so a list
    // can show it as selected.
    if ((now.pp.Windowed != FALSE) == windowed)
        choices.push_back({(int)now.pp.BackBufferWidth, (int)now.pp.BackBufferHeight});
    // std::unique removes only neighbouring duplicates, so the sort must come first. It orders by
    // width, then height: 1280 x 720 before 1280 x 1024.
    std::sort(choices.begin(), choices.end());
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    return choices;
}
