// The GL context a device draws with, and how its back buffer reaches a screen.
//
// A device owns one context. The headless context (EGL, no window) presents
// nothing; the framework's window context shows the back buffer in its window.
#pragma once

#include <string>

class GLContext {
public:
    virtual ~GLContext() = default;
    virtual void makeCurrent() = 0;
    // Shows the colour texture `backBuffer` (row 0 at the top) of the given size.
    virtual void present(unsigned backBuffer, int width, int height) = 0;
    // The renderer's name as the driver reports it.
    virtual std::string rendererName() const = 0;
};

// Settles the driver's environment before the first display or context is
// made; every context (headless or windowed) calls it first.
void prepareGLEnvironment();
