// A small program on the application framework, driven by
// tests/framework_test.sh under Xvfb. It writes one line to standard output
// for every event a test looks at:
//   created W H | reset W H | lost | destroyed live=N frames=N
//   panel X Y                      where the panel sits after a reset
//   stats DEVICE-STATS             after each reset
//   frame-after-reset              two frames after a reset have been presented
//   key VK down|up alt=0|1         keyboard callback
//   mouse l=0|1 r=0|1 x=X y=Y      mouse callback, when a button changes
//   plain DOWN|UP x=X y=Y          a button message no panel took
//   message 0xM wParam=W           a key-down message reaching the message callback
//   gui ID value=V                 panel event (value of the slider or box)
//   fillmode N | time T | frames N | moves N | framestats TEXT   on the key Q
//   exit CODE
// Keys of its own: H hides/shows the panel, C sets the check box from the
// program, N does the same with non-user events on, S shows/hides the
// settings dialog, F toggles full screen, Q logs the state lines above.
// Arguments of its own: --leak creates a texture on device creation that is
// never released; --fail-create makes the created callback fail;
// --fail-reset:N makes the N-th reset callback fail; --hotkey-f8 gives the
// panel's button the hot key F8; --grid:WxH chooses the rasteriser's threads
// for a W x H grid before the window is made, as a program on the framework
// does.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/library_names.h"
#include "platform/d3d9/rasterizer_threads.h"
#include "framework/d3dx9/d3dx9font.h"
#include "framework/d3dx9/d3dx9sprite.h"
#include "framework/dxut/dialog.h"
#include "framework/dxut/dxut.h"
#include "framework/dxut/model_viewer_camera.h"
#include "framework/dxut/settings_dialog.h"
#include "framework/dxut/text_helper.h"
#include "framework/win32/command_line.h"

namespace {

enum PanelControl { kButton = 1, kSlider = 2, kCheckBox = 3, kLabel = 4 };
constexpr int kPanelWidth = 190, kPanelHeight = 170;

struct App {
    CDXUTDialogResourceManager resources;
    CD3DSettingsDlg settings;
    CDXUTDialog panel;
    CModelViewerCamera camera;
    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
    IDirect3DTexture9* leaked = nullptr;
    bool leak = false;
    bool failCreate = false;
    int failReset = 0;  // the reset call that fails, 0 for none
    int resets = 0;
    long mouseMoves = 0;
    double time = 0;
    bool showPanel = true;
    int framesSinceReset = 0;
    bool lastLeft = false, lastRight = false;
    long frames = 0;
} app;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

bool isAcceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT, bool, void*) {
    IDirect3D9* d3d = DXUTGetD3DObject();
    return caps->PixelShaderVersion >= D3DPS_VERSION(2, 0) &&
           SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, 0, D3DRTYPE_TEXTURE,
                                            D3DFMT_R32F));
}

bool modifySettings(DXUTDeviceSettings* settings, const D3DCAPS9*, void*) {
    settings->BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    return true;
}

HRESULT onCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*) {
    log("created %u %u", backBuffer->Width, backBuffer->Height);
    HRESULT hr = app.resources.OnCreateDevice(device);
    if (SUCCEEDED(hr)) hr = app.settings.OnCreateDevice(device);
    if (SUCCEEDED(hr))
        hr = D3DXCreateFontW(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial", &app.font);
    if (app.failCreate) return E_FAIL;
    if (SUCCEEDED(hr) && app.leak)
        hr = device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &app.leaked, nullptr);
    return hr;
}

HRESULT onReset(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*) {
    log("reset %u %u", backBuffer->Width, backBuffer->Height);
    if (++app.resets == app.failReset) return E_OUTOFMEMORY;
    HRESULT hr = app.resources.OnResetDevice();
    if (SUCCEEDED(hr)) hr = app.settings.OnResetDevice();
    if (SUCCEEDED(hr) && app.font) hr = app.font->OnResetDevice();
    if (SUCCEEDED(hr)) hr = D3DXCreateSprite(device, &app.sprite);
    const int x = (int)backBuffer->Width - kPanelWidth, y = 10;
    app.panel.SetLocation(x, y);
    app.panel.SetSize(kPanelWidth, kPanelHeight);
    log("panel %d %d", x, y);
    std::printf("stats %ls\n", DXUTGetDeviceStats());
    std::fflush(stdout);
    app.framesSinceReset = 0;
    return hr;
}

void onLost(void*) {
    log("lost");
    app.resources.OnLostDevice();
    app.settings.OnLostDevice();
    if (app.font) app.font->OnLostDevice();
    if (app.sprite) app.sprite->Release(), app.sprite = nullptr;
}

void onDestroyed(void*) {
    app.resources.OnDestroyDevice();
    app.settings.OnDestroyDevice();
    if (app.font) app.font->Release(), app.font = nullptr;
    IDirect3DDevice9* device = DXUTGetD3DDevice();
    log("destroyed live=%d frames=%ld", device ? device->liveObjectCount() : -1, app.frames);
}

void onFrameMove(IDirect3DDevice9*, double time, float, void*) { app.time = time; }

void onFrameRender(IDirect3DDevice9* device, double, float elapsed, void*) {
    ++app.frames;
    // The framework presents after this callback: at the third frame the
    // first two are on the screen.
    if (++app.framesSinceReset == 3) log("frame-after-reset");
    if (app.settings.IsActive()) {
        app.settings.OnRender(elapsed);
        return;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
    if (FAILED(device->BeginScene())) return;
    CDXUTTextHelper text(app.font, app.sprite, 15);
    text.Begin();
    text.SetInsertionPos(20, 40);
    text.SetForegroundColor(D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f));
    text.DrawTextLine(L"ONDIVEX MMM");
    text.SetForegroundColor(D3DXCOLOR(0.0f, 1.0f, 1.0f, 1.0f));
    text.SetInsertionPos(20, 100);
    text.DrawTextLine(L"first line\nsecond line");
    text.End();
    if (app.showPanel) app.panel.OnRender(elapsed);
    device->EndScene();
}

void onKeyboard(UINT key, bool down, bool alt, void*) {
    log("key %u %s alt=%d", key, down ? "down" : "up", alt ? 1 : 0);
    if (!down) return;
    CDXUTCheckBox* box = app.panel.GetCheckBox(kCheckBox);
    switch (key) {
        case 'H': app.showPanel = !app.showPanel; break;
        case 'C': box->SetChecked(!box->GetChecked()); break;
        case 'N':
            app.panel.m_bNonUserEvents = true;
            box->SetChecked(!box->GetChecked());
            app.panel.m_bNonUserEvents = false;
            break;
        case 'S': app.settings.SetActive(!app.settings.IsActive()); break;
        case 'F': DXUTToggleFullScreen(); break;
        case 'Q': {
            DWORD fill = 0;
            if (IDirect3DDevice9* device = DXUTGetD3DDevice()) device->GetRenderState(D3DRS_FILLMODE, &fill);
            log("fillmode %u", fill);
            log("time %.6f", app.time);
            log("frames %ld", app.frames);
            log("moves %ld", app.mouseMoves);
            std::printf("framestats %ls\n", DXUTGetFrameStats());
            std::fflush(stdout);
            break;
        }
        default: break;
    }
}

void onMouse(bool left, bool right, bool, bool, bool, int, int x, int y, void*) {
    if (left == app.lastLeft && right == app.lastRight) {
        ++app.mouseMoves;
        return;
    }
    app.lastLeft = left;
    app.lastRight = right;
    log("mouse l=%d r=%d x=%d y=%d", left ? 1 : 0, right ? 1 : 0, x, y);
}

LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* noFurther, void*) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        log("message 0x%x wParam=%lu", message, (unsigned long)wParam);
    app.resources.MsgProc(window, message, wParam, lParam);
    if (app.settings.IsActive()) {
        app.settings.MsgProc(window, message, wParam, lParam);
        return 0;
    }
    *noFurther = app.panel.MsgProc(window, message, wParam, lParam);
    if (*noFurther) return 0;
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        log("plain %s x=%d y=%d", message == WM_LBUTTONDOWN ? "DOWN" : "UP", GET_X_LPARAM(lParam),
            GET_Y_LPARAM(lParam));
    app.camera.HandleMessages(window, message, wParam, lParam);
    return 0;
}

void onGuiEvent(UINT, int id, CDXUTControl* control, void*) {
    int value = 0;
    if (id == kSlider) value = static_cast<CDXUTSlider*>(control)->GetValue();
    if (id == kCheckBox) value = static_cast<CDXUTCheckBox*>(control)->GetChecked() ? 1 : 0;
    log("gui %d value=%d", id, value);
}

void buildPanel(bool hotkeyF8) {
    app.settings.Init(&app.resources);
    app.panel.Init(&app.resources);
    app.panel.SetCallback(onGuiEvent);
    app.panel.AddButton(kButton, L"Press me", 10, 10, 150, 24, hotkeyF8 ? VK_F8 : 0);
    CDXUTSlider* slider = nullptr;
    app.panel.AddSlider(kSlider, 10, 50, 150, 24, 0, 100, 50, false, &slider);
    slider->SetRange(10, 100);
    slider->SetValue(30);
    app.panel.AddCheckBox(kCheckBox, L"Check", 10, 90, 150, 24, false);
    app.panel.AddStatic(kLabel, L"Label of the panel", 10, 130, 150, 30);
    app.panel.GetStatic(kLabel)->SetTextFormat(DT_LEFT | DT_TOP | DT_WORDBREAK);
}

}  // namespace

int main(int argc, char** argv) {
    setProcessCommandLine(argc, argv);
    bool hotkeyF8 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--leak") == 0) app.leak = true;
        if (std::strcmp(argv[i], "--fail-create") == 0) app.failCreate = true;
        if (std::strncmp(argv[i], "--fail-reset:", 13) == 0) app.failReset = std::atoi(argv[i] + 13);
        if (std::strcmp(argv[i], "--hotkey-f8") == 0) hotkeyF8 = true;
        int w, h;
        if (std::sscanf(argv[i], "--grid:%dx%d", &w, &h) == 2) {
            RasterizerWork work;
            work.gridWidth = w;
            work.gridHeight = h;
            chooseRasterizerThreads(work);
        }
    }
    DXUTSetCallbackDeviceCreated(onCreated);
    DXUTSetCallbackDeviceReset(onReset);
    DXUTSetCallbackDeviceLost(onLost);
    DXUTSetCallbackDeviceDestroyed(onDestroyed);
    DXUTSetCallbackMsgProc(onMessage);
    DXUTSetCallbackKeyboard(onKeyboard);
    DXUTSetCallbackFrameRender(onFrameRender);
    DXUTSetCallbackFrameMove(onFrameMove);
    DXUTSetCallbackMouse(onMouse, true);
    buildPanel(hotkeyF8);
    DXUTInit(true, true, true);
    DXUTCreateWindow(L"Framework test window");
    DXUTCreateDevice(D3DADAPTER_DEFAULT, true, 320, 240, isAcceptable, modifySettings);
    DXUTMainLoop();
    log("exit %d", DXUTGetExitCode());
    return DXUTGetExitCode();
}
