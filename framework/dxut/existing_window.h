// An X11 window the framework draws into without owning it: the screen's
// root window or another program's window (a screensaver daemon's).
// Internal to platform/dxut; programs ask for it with DXUTUseExistingWindow.
//
// SDL wraps the window for its events; it makes no EGL surface for a window
// it did not create, so the window's GL context makes its own
// (x11_egl_surface.h). SDL does not ask the X server for the size changes of
// a foreign window either: openExistingWindow asks for them on SDL's own
// connection, and SDL's event loop then reports them as it does for its own
// windows.
#pragma once

#include <string>

struct SDL_Window;

// Checks that the window exists (on a connection of its own, so that a bad
// id is an answer, not a fatal X error), then wraps it in an SDL window that
// reports the window's size changes. SDL's video must run on X11. Null,
// with a sentence in *reason, when there is no X display or no such window.
SDL_Window* openExistingWindow(unsigned long windowId, std::string* reason);

// Gives back what drawing changed of the window, before SDL lets it go: the
// root window's cursor, which the hidden cursor replaced, is the server's
// default again (other windows' cursors are their owners', and the owners
// end them).
void releaseExistingWindow(SDL_Window* window, unsigned long windowId);

// The window's size (the screen's for DXUT_ROOT_WINDOW), asked on a
// connection of its own; false when there is no X display or no such window.
bool measureExistingWindow(unsigned long windowId, int* width, int* height);

// "the root window" or "the window 0x2a00007".
std::string existingWindowName(unsigned long windowId);
