// The GL context a device draws with, and how its back buffer reaches a screen.
//
// A device owns one context. The headless context (EGL, no window) has
// nothing to show; the framework's window context shows what the device
// writes into its picture memory when it presents, or, where it has none,
// what the device copies into its default framebuffer.
#pragma once

#include <string>

namespace ondivex {

class GLContext {
public:
    // A new context may have been made current by whoever created it.
    GLContext();
    virtual ~GLContext();
    // Makes the context current on the calling thread, unconditionally.
    virtual void makeCurrent() = 0;
    // Makes it current unless the calling thread's last bound context is this
    // one: a compare, so that every device call can afford it and several
    // devices may be used side by side on one thread.
    void bind();
    // Code that switches contexts behind the layer's back calls this, so that
    // the next bind switches again.
    static void forgetCurrent();
    // The size in pixels of the window that shows the back buffer; 0 x 0 when
    // there is none, and presenting then only sends the work on its way.
    virtual void drawableSize(int* width, int* height) const = 0;
    // Shows the window's default framebuffer, which the device has just filled.
    virtual void swapBuffers() = 0;
    // Memory that the window shows after showPicture: the picture at the
    // window's size (drawableSize), rows from the top, each *rowBytes long,
    // four bytes a pixel in the order blue, green, red, unused. Null where
    // the window is shown through the default framebuffer instead.
    virtual void* pictureMemory(int* /*rowBytes*/) { return nullptr; }
    virtual void showPicture() {}
};

// What the driver of the current context offers, asked once a context exists
// (the framework asks before it makes a device).
struct GLDriverInfo {
    std::string renderer;  // the renderer's name as the driver reports it
    unsigned maxTextureSize = 0;
    unsigned colourTargets = 0;  // colour attachments one draw can write (GL's two limits' smaller)
};
GLDriverInfo currentDriverInfo();

// Settles the driver's environment before the first display or context is
// made; every context (headless or windowed) calls it first. The headless
// device turns the driver's shader cache off: a cached compile skips the
// compiler's warnings, and the tools and tests that use it must see them every
// time. Windows keep the cache (GLShaderCache::keep), so that a program starts
// and rebuilds its effects without compiling them all again.
enum class GLShaderCache { keep, disable };
void prepareGLEnvironment(GLShaderCache cache);

}  // namespace ondivex
