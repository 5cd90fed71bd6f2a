/*
 * Carries the program's part of the device lifecycle and routes window messages. Creation stores
 * the device and the back buffer's description in the shared state, so that recreateDeviceObjects
 * can run the lost, destroyed, created and reset callbacks by hand, in that order, on the same
 * device. If the new grid cannot be built, it runs them once more with the last grid that worked.
 * A window message goes to an open settings dialog alone; otherwise the panels see it first, and
 * the camera gets what they leave.
 */
#include "app/device_callbacks.h"

#include "app/app_state.h"
#include "app/run_modes.h"
#include "app/scene_callbacks.h"
#include "app/text_overlay.h"
#include "app/trace.h"
#include "framework/dxut/window_messages.h"
#include "framework/win32/messagebox.h"
#include "framework/win32/termination_signals.h"
#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"

namespace {

// How long the overlay shows why a rebuild failed.
constexpr double kNoticeSeconds = 4.0;
// The program's exit code when the grid it was given cannot be used.
constexpr int kExitBadGrid = 2;

void traceLiveObjects(const char* event) {
    IDirect3DDevice9* device = DXUTGetD3DDevice();
    // -1 marks the case where there is no device to ask.
    trace("%s live=%d", event, device ? device->liveObjectCount() : -1);
}

}  // namespace

// Asks about the default adapter only, first for the hardware device and then for the reference
// one; support by either is enough, and without a Direct3D object the answer is no.
bool isTextureFormatUsable(D3DFORMAT format, D3DFORMAT adapterFormat, IDirect3D9* d3d) {
    if (!d3d) return false;
    if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, 0, D3DRTYPE_TEXTURE,
                                         format)))
        return true;
    return SUCCEEDED(
        d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, adapterFormat, 0, D3DRTYPE_TEXTURE, format));
}

bool isDeviceAcceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT, bool, void*) {
    if (caps->PixelShaderVersion < D3DPS_VERSION(2, 0)) return false;
    if (caps->VertexShaderVersion < D3DVS_VERSION(2, 0)) return false;
    IDirect3D9* d3d = DXUTGetD3DObject();
    // One-component vectors and scalars, then the four-component vectors.
    if (!isTextureFormatUsable(D3DFMT_R32F, adapterFormat, d3d)) return false;
    return isTextureFormatUsable(D3DFMT_A32B32G32R32F, adapterFormat, d3d);
}

bool modifyDeviceSettings(DXUTDeviceSettings* settings, const D3DCAPS9* caps, void*) {
    // Pure device mode goes only with hardware vertex processing in Direct3D 9, hence both uses of
    // this test. The assignment below replaces whatever behaviour flags the framework proposed.
    const bool hardware = (caps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
                          caps->VertexShaderVersion >= D3DVS_VERSION(1, 1);
    settings->BehaviorFlags =
        hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if ((caps->DevCaps & D3DDEVCAPS_PUREDEVICE) && hardware)
        settings->BehaviorFlags |= D3DCREATE_PUREDEVICE;
    return true;
}

HRESULT onCreateDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*) {
    HRESULT hr = dialogResourceManager.OnCreateDevice(device);
    if (FAILED(hr)) return hr;
    hr = settingsDialog.OnCreateDevice(device);
    if (FAILED(hr)) return hr;
    // Both pointers are kept without taking a reference here, for recreateDeviceObjects to pass
    // back into these callbacks.
    app.savedDevice = device;
    app.savedBackBufferDesc = backBuffer;
    hr = D3DXCreateFontW(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &app.font);
    if (FAILED(hr)) return hr;
    trace("created");

    // The grid given on the command line must fit the device's textures
    // before any scene is built.
    if (app.builtGridWidth == 0 && !app.gridRefusedAtStart) {
        // A device made after a scene was built skips this test, as does one made after a refusal,
        // so the message shows once. Creation still reports success after a refusal; the program
        // ends through DXUTShutdown.
        D3DCAPS9 caps;
        device->GetDeviceCaps(&caps);
        const std::wstring problem =
            gridSizeProblem(app.gridWidth, app.gridHeight, (int)caps.MaxTextureWidth);
        if (!problem.empty()) {
            app.gridRefusedAtStart = true;
            MessageBoxW(nullptr, problem.c_str(), L"Ondivex", MB_ICONERROR);
            DXUTShutdown(kExitBadGrid);
        }
    }
    return S_OK;
}

// The font keeps its object across a loss and only lets go of its device resources, while sprite
// and scene are released. The null tests matter because recreateDeviceObjects can call this again
// after a failed rebuild.
void onLostDevice(void*) {
    dialogResourceManager.OnLostDevice();
    settingsDialog.OnLostDevice();
    if (app.font) app.font->OnLostDevice();
    if (app.textSprite) app.textSprite->Release(), app.textSprite = nullptr;
    app.scene.release();
    traceLiveObjects("lost");
}

void onDestroyDevice(void*) {
    dialogResourceManager.OnDestroyDevice();
    settingsDialog.OnDestroyDevice();
    if (app.font) app.font->Release(), app.font = nullptr;
    traceLiveObjects("destroyed");
}

void recreateDeviceObjects() {
    // Works on a device that itself stays alive. A failed creation skips the reset, and its error
    // code becomes the result.
    auto cycle = [] {
        onLostDevice(nullptr);
        onDestroyDevice(nullptr);
        HRESULT hr = onCreateDevice(app.savedDevice, app.savedBackBufferDesc, nullptr);
        if (SUCCEEDED(hr)) hr = onResetDevice(app.savedDevice, app.savedBackBufferDesc, nullptr);
        return hr;
    };
    HRESULT hr = cycle();
    // A build cut short by a signal: the program is ending anyway.
    if (SUCCEEDED(hr) || terminationRequested()) return;

    // The reason is put together before the old size comes back, because it names the size that
    // failed.
    std::wstring reason = !app.gridProblem.empty()
                              ? app.gridProblem
                              : L"The grid " + std::to_wstring(app.gridWidth) + L" x " +
                                    std::to_wstring(app.gridHeight) + L" could not be built (" +
                                    wideFromUtf8(resultName(hr)) + L").";
    // Sides and steps go back together, since changeGridSide derives the sides from the steps.
    app.gridWidth = app.builtGridWidth;
    app.gridHeight = app.builtGridHeight;
    app.gridStepsX = app.builtGridStepsX;
    app.gridStepsY = app.builtGridStepsY;
    trace("grid %dx%d restored", app.gridWidth, app.gridHeight);
    hr = cycle();
    if (terminationRequested()) return;
    if (SUCCEEDED(hr)) {
        showNotice(reason + L"\nKept the grid of " + std::to_wstring(app.gridWidth) + L" x " +
                       std::to_wstring(app.gridHeight) + L".",
                   kNoticeSeconds);
        return;
    }
    // Not even the size that worked before can be built again: nothing is
    // left to draw.
    onLostDevice(nullptr);
    MessageBoxW(nullptr,
                (reason + L" Rebuilding the scene at " + std::to_wstring(app.gridWidth) + L" x " +
                 std::to_wstring(app.gridHeight) + L" failed too (" +
                 wideFromUtf8(resultName(hr)) + L").")
                    .c_str(),
                L"Ondivex", MB_ICONERROR);
    DXUTShutdown(DXUT_EXIT_RESET_FAILED);
}

LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      bool* noFurtherProcessing, void*) {
    dialogResourceManager.MsgProc(window, message, wParam, lParam);
    if (settingsDialog.IsActive()) {
        settingsDialog.MsgProc(window, message, wParam, lParam);
        return 0;
    }
    // Hidden panels take no mouse input: a click meant for the water must not
    // reach a button or slider the user cannot see. Keys still go to them.
    const bool panelsTakeIt = app.showControls || !isMouseMessage(message);
    // Holds true while the panels work on a message and after one has taken it; it falls back to
    // false only when no panel takes the message.
    app.inputTakenByControls = true;
    if (panelsTakeIt) {
        *noFurtherProcessing = displayPanel.MsgProc(window, message, wParam, lParam) ||
                               simulationPanel.MsgProc(window, message, wParam, lParam);
        if (*noFurtherProcessing) {
            // A second quick click arrives as a double click instead of a press, so both withdraw
            // the drop that onMouse noted.
            if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) app.pressPending = false;
            return 0;
        }
    }
    app.inputTakenByControls = false;
    camera.HandleMessages(window, message, wParam, lParam);
    return 0;
}
