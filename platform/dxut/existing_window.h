// An X11 window the framework draws into without owning it: the screen's
// root window or another program's window (a screensaver daemon's).
// Internal to platform/dxut; programs ask for it with DXUTUseExistingWindow.
//
// SDL makes no EGL surface for a window it did not create, so video for such
// a window starts with the X11 driver and GLX (startVideoForExistingWindow).
// SDL does not ask the X server for the size changes of a foreign window
// either: openExistingWindow asks for them on SDL's own connection, and SDL's
// event loop then reports them as it does for its own windows.
#pragma once

#include <string>

struct SDL_Window;

// The hints SDL needs before its video starts for an existing window.
void prepareVideoForExistingWindow();

// Checks that the window exists (on a connection of its own, so that a bad
// id is an answer, not a fatal X error), then wraps it in an SDL window that
// can hold an OpenGL context and reports the window's size changes. Null,
// with a sentence in *reason, when there is no X display or no such window.
SDL_Window* openExistingWindow(unsigned long windowId, std::string* reason);

// "the root window" or "the window 0x2a00007".
std::string existingWindowName(unsigned long windowId);
