// The application framework: one window, one device, the main loop and the
// callbacks through which the program sees them.
//
// Using it:
//   1. main() hands over its arguments: setProcessCommandLine(argc, argv)
//      (framework/win32/command_line.h); the framework reads its switches
//      (framework_switches.h) from them.
//   2. Register the callbacks (DXUTSetCallback...), build panels.
//   3. DXUTInit(parse switches, default hot keys, message boxes on error).
//   4. DXUTCreateWindow(title) and DXUTCreateDevice(adapter, windowed,
//      suggested width and height, acceptance and settings callbacks).
//   5. DXUTMainLoop(); return DXUTGetExitCode().
// After a fatal error (reported in a message box, or on standard error when
// boxes are off) every later call does nothing and DXUTMainLoop returns at
// once, so the program need not examine the results.
//
// Device choice: the framework offers the device types HAL (the GL driver)
// and REF, in this order, hands each one's caps and formats to the
// acceptance callback and takes the first accepted; the settings callback
// may then change the proposed settings (the behaviour flags). The GL driver
// is chosen once per process: REF runs on Mesa's software renderer when the
// driver is one or the program was started with -forceref, and on the HAL
// driver otherwise; the device statistics say which.
//
// Lifecycle: created → reset → frames → lost → reset → … → lost → destroyed.
// Lost and reset run when the window's client area changes size or the
// settings change (full screen, resolution, vertical sync); destroyed,
// created and reset when the device type changes. A failed created or reset
// callback is reported and ends the loop; no frame runs on a device whose
// reset failed. When the loop ends the framework runs lost and destroyed,
// releases the device and reports objects that were not released. Setting
// changes asked for while messages are handled take effect before the next
// frame. From DXUTInit on, SIGTERM, SIGINT and SIGHUP end the loop as the
// close box does, with the same shutdown, also during start-up (no further
// step of window, device, created or reset is taken); the process then ends
// by the signal (framework/win32/termination_signals.h).
//
// Messages: every window message goes to the keyboard or mouse callback
// first (when it is a key or mouse message), then to the message callback;
// unless that sets *noFurtherProcessing, the framework's default handling
// follows: ESC closes the window, Pause pauses the frame time, F3 toggles
// REF, Alt+Enter toggles full screen, F8 toggles wireframe fill (when
// DXUTInit enabled the hot keys), the close box ends the loop, and a new
// client size resets the device. Key codes are virtual-key codes
// (letters upper-case), mouse positions client pixels (platform/win32/
// win32codes.h).
#pragma once

#include "framework/library_names.h"
#include "platform/d3d9/d3d9device.h"
#include "framework/dxut/direct3d9.h"
#include "framework/dxut/dxut_timer.h"
#include "framework/win32/win32codes.h"

// Exit codes of DXUTGetExitCode.
constexpr int DXUT_EXIT_OK = 0;
constexpr int DXUT_EXIT_BAD_SWITCH = 1;            // a framework switch had a malformed value
constexpr int DXUT_EXIT_NO_WINDOW = 2;             // no display, or SDL could not make the window
constexpr int DXUT_EXIT_NO_ACCEPTABLE_DEVICE = 3;  // the acceptance callback refused every device type
constexpr int DXUT_EXIT_DEVICE_FAILED = 4;         // the GL context or the device could not be made
constexpr int DXUT_EXIT_CREATED_CALLBACK_FAILED = 5;
constexpr int DXUT_EXIT_RESET_FAILED = 6;          // the device or the reset callback failed a reset
constexpr int DXUT_EXIT_OBJECTS_NOT_RELEASED = 7;  // the device still had objects when released

// The settings a device is made or reset with.
struct DXUTDeviceSettings {
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    D3DFORMAT AdapterFormat;
    DWORD BehaviorFlags;  // D3DCREATE_*_VERTEXPROCESSING, D3DCREATE_PUREDEVICE
    D3DPRESENT_PARAMETERS pp;
};

// ---- callbacks (every user context is the pointer given to the setter)
using DXUTIsDeviceAcceptableCallback = bool (*)(D3DCAPS9* caps, D3DFORMAT adapterFormat,
                                                D3DFORMAT backBufferFormat, bool windowed,
                                                void* userContext);
using DXUTModifyDeviceSettingsCallback = bool (*)(DXUTDeviceSettings* settings,
                                                  const D3DCAPS9* caps, void* userContext);
using DXUTDeviceCreatedCallback = HRESULT (*)(IDirect3DDevice9* device,
                                              const D3DSURFACE_DESC* backBuffer, void* userContext);
using DXUTDeviceResetCallback = HRESULT (*)(IDirect3DDevice9* device,
                                            const D3DSURFACE_DESC* backBuffer, void* userContext);
using DXUTDeviceLostCallback = void (*)(void* userContext);
using DXUTDeviceDestroyedCallback = void (*)(void* userContext);
using DXUTMsgProcCallback = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        bool* noFurtherProcessing, void* userContext);
using DXUTKeyboardCallback = void (*)(UINT key, bool keyDown, bool altDown, void* userContext);
using DXUTMouseCallback = void (*)(bool left, bool right, bool middle, bool side1, bool side2,
                                   int wheelDelta, int x, int y, void* userContext);
using DXUTFrameMoveCallback = void (*)(IDirect3DDevice9* device, double time, float elapsedTime,
                                       void* userContext);
using DXUTFrameRenderCallback = void (*)(IDirect3DDevice9* device, double time,
                                         float elapsedTime, void* userContext);

void DXUTSetCallbackDeviceCreated(DXUTDeviceCreatedCallback callback, void* userContext = nullptr);
void DXUTSetCallbackDeviceReset(DXUTDeviceResetCallback callback, void* userContext = nullptr);
void DXUTSetCallbackDeviceLost(DXUTDeviceLostCallback callback, void* userContext = nullptr);
void DXUTSetCallbackDeviceDestroyed(DXUTDeviceDestroyedCallback callback,
                                    void* userContext = nullptr);
void DXUTSetCallbackMsgProc(DXUTMsgProcCallback callback, void* userContext = nullptr);
void DXUTSetCallbackKeyboard(DXUTKeyboardCallback callback, void* userContext = nullptr);
void DXUTSetCallbackFrameRender(DXUTFrameRenderCallback callback, void* userContext = nullptr);
void DXUTSetCallbackFrameMove(DXUTFrameMoveCallback callback, void* userContext = nullptr);
// Mouse moves reach the callback only when includeMouseMove is true.
void DXUTSetCallbackMouse(DXUTMouseCallback callback, bool includeMouseMove = false,
                          void* userContext = nullptr);

// ---- start and run
// Reads the switches of the process command line (when parseCommandLine),
// enables the default hot keys and chooses message boxes or standard error
// for the framework's errors. A malformed switch is a fatal error.
HRESULT DXUTInit(bool parseCommandLine = true, bool handleDefaultHotkeys = true,
                 bool showMessageBoxOnError = true);
// The window, hidden until the device is made. A null icon gives the
// framework's own; otherwise `icon` is an SDL_Surface* (DXUTLoadIconFromFile)
// that the caller keeps and may free once the window is made.
// x and y are CW_USEDEFAULT or screen coordinates (-startx/-starty win).
HRESULT DXUTCreateWindow(const wchar_t* title, HINSTANCE instance = nullptr, HICON icon = nullptr,
                         HMENU menu = nullptr, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT);
// A window icon read from a PNG file, scaled down to 256 pixels on its
// longer side when larger; null when the file cannot be read.
HICON DXUTLoadIconFromFile(const wchar_t* path);
void DXUTDestroyIcon(HICON icon);

// The screen's root window, for DXUTUseExistingWindow (no X id is this large).
constexpr unsigned long DXUT_ROOT_WINDOW = ~0ul;
// Makes DXUTCreateWindow take an existing X11 window instead of making one:
// the window with the X id `windowId`, or the root window. This is how a
// screensaver daemon hands its window to the program it starts. Call it
// before DXUTCreateWindow. The framework draws into the window without
// owning it:
//   - the device is windowed, its back buffer has the window's size and
//     follows it (a new size is a device reset); -width, -height, -windowed
//     and -fullscreen do not apply, DXUTToggleFullScreen does nothing;
//   - title, icon, size, position and stacking stay the owner's; the window
//     is neither shown nor hidden, nor destroyed at the end;
//   - the cursor is hidden over it; no key or mouse message arrives (input
//     is the owner's).
// The owner ends the program with SIGTERM (see Lifecycle above). No X
// display, or no window with that id, is a fatal error with exit code
// DXUT_EXIT_NO_WINDOW and a message naming the window.
void DXUTUseExistingWindow(unsigned long windowId);
// The back buffer's size that DXUTCreateDevice will choose for these
// arguments, before the framework's video starts (the software rasteriser's
// thread count must be set before then): an existing window and the screen
// are measured on an X connection of their own. 0 x 0 where that cannot be
// told (no X display).
void DXUTPlannedBackBufferSize(bool windowed, int suggestedWidth, int suggestedHeight, int* width,
                               int* height);
// suggestedWidth/Height is the windowed client size (0 gives 640 × 480);
// full screen uses the desktop's size. -width, -height, -windowed,
// -fullscreen and -adapter override the arguments.
HRESULT DXUTCreateDevice(UINT adapter = D3DADAPTER_DEFAULT, bool windowed = true,
                         int suggestedWidth = 0, int suggestedHeight = 0,
                         DXUTIsDeviceAcceptableCallback isAcceptable = nullptr,
                         DXUTModifyDeviceSettingsCallback modifySettings = nullptr,
                         void* userContext = nullptr);
// Runs until the window closes, then shuts the device down (see above).
HRESULT DXUTMainLoop(HACCEL accelerators = nullptr);
int DXUTGetExitCode();
// Closes the window at the next turn of the loop.
void DXUTShutdown(int exitCode = DXUT_EXIT_OK);
// For long work inside a frame or reset callback, asked now and then: true
// once the program is to end: SIGTERM, SIGINT or SIGHUP arrived, the window
// went away, or the window's close or (with the default hot keys) ESC is
// waiting in the event queue. The events stay queued, so the loop ends on them once the frame
// returns.
bool DXUTInterruptRequested();

// ---- what the program reads
IDirect3D9* DXUTGetD3DObject();
IDirect3DDevice9* DXUTGetD3DDevice();
HWND DXUTGetHWND();
// The framework's own description, kept current by every reset; the pointer
// stays valid for the whole process.
const D3DSURFACE_DESC* DXUTGetBackBufferSurfaceDesc();
DXUTDeviceSettings DXUTGetDeviceSettings();
bool DXUTIsWindowed();
// One line each, e.g. "59.84 fps (600 x 600), X8R8G8B8 (D24S8), vsync off"
// and "HAL (pure hw vp): llvmpipe (...), 1 thread (chosen for 128x128)": the
// rasteriser's thread count follows when the program chose it or
// LP_NUM_THREADS gave it (platform/d3d9/rasterizer_threads.h). The frame line
// is renewed about once a second.
const wchar_t* DXUTGetFrameStats();
const wchar_t* DXUTGetDeviceStats();
CDXUTTimer* DXUTGetGlobalTimer();

// ---- what the program changes
// Frames at least `seconds` apart (0, the default: as the display paces
// them with vsync on, as fast as they come with it off); the loop sleeps out
// the rest of each frame.
void DXUTSetMinimumFrameTime(double seconds);
// In full screen: show the cursor, and keep it inside the window.
void DXUTSetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen);
HRESULT DXUTToggleFullScreen();
HRESULT DXUTToggleREF();
// Applies new settings (the settings dialog's OK): a new device type makes a
// new device, anything else resets the present one.
HRESULT DXUTChangeDeviceSettings(const DXUTDeviceSettings& settings);
