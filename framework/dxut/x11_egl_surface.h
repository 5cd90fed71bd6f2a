// An OpenGL 3.3 core context with an EGL window surface on an X11 window
// that SDL did not make: SDL makes EGL surfaces for its own windows only.
// SdlWindowContext draws with it in an existing window
// (DXUTUseExistingWindow). Internal to platform/dxut.
//
// The surface's configuration is the one whose native visual is the
// window's. A window whose visual no configuration has (a 32-bit ARGB window,
// as a screensaver daemon may hand over) is drawn through a child window of
// an opaque visual that covers it: resize() keeps it at the window's size,
// and X destroys it with the window.
#pragma once

#include <memory>
#include <string>

class X11EglSurface {
public:
    // On the X connection `display` (a Display*, SDL's) and its window
    // `window`; the context is current on return. Null, with a sentence in
    // *reason, when the window's visual has no EGL configuration or the
    // context cannot be made.
    static std::unique_ptr<X11EglSurface> create(void* display, unsigned long window,
                                                 std::string* reason);
    ~X11EglSurface();

    bool makeCurrent();
    // The window's new size in pixels: the child window, when there is one,
    // takes it.
    void resize(int width, int height);
    void swapBuffers();
    bool setSwapInterval(int interval);
    // The window the surface draws into: the child, or the window itself.
    unsigned long drawnWindow() const { return child_ ? child_ : window_; }

private:
    X11EglSurface(void* display, void* surface, void* context);

    void* display_;  // EGLDisplay
    void* surface_;  // EGLSurface
    void* context_;  // EGLContext
    void* x11_ = nullptr;        // Display*, for the child window
    unsigned long window_ = 0;   // the window given
    unsigned long child_ = 0;    // Window drawn into instead of the window, or 0
    unsigned long colormap_ = 0; // the child's Colormap
};
