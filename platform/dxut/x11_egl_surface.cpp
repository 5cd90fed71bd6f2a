/*
 * Draws with desktop OpenGL into an X11 window through EGL, using the caller's X connection.
 * create goes from the window's visual to an EGL configuration with that visual, then to a
 * surface, a 3.3 core context and a first makeCurrent, and each step needs the result of the one
 * before. A failure gives null with a sentence in the reason. The finished object owns the surface
 * and the context, but neither the window nor the display.
 */
#include "platform/dxut/x11_egl_surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

#include "platform/d3d9/gl_context.h"

namespace {

// The EGL display of the X connection. It is initialised here and not
// terminated: SDL's video may use the same display, and ends it itself.
EGLDisplay x11Display(Display* display) {
    // The extension call names X11 as the platform. eglGetDisplay gets only a pointer and may have
    // to work out the platform itself, so it is the second choice.
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay egl = getPlatformDisplay
                         ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, display, nullptr)
                         : eglGetDisplay((EGLNativeDisplayType)display);
    EGLint major = 0, minor = 0;
    // Initialising a display that is already initialised is allowed and only reports the version
    // again, so it does not matter whether SDL came first.
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, &major, &minor)) return EGL_NO_DISPLAY;
    return egl;
}

// The window-capable desktop-GL configuration whose native visual is `visual`.
EGLConfig configForVisual(EGLDisplay display, VisualID visual) {
    // The colour sizes are minimums, so deeper configurations can be in the answer too; the visual
    // comparison below decides between them.
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    // With no array the call only counts the matches. The second call fills the array and sets
    // count to the number written, which bounds the loop.
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) return nullptr;
    std::vector<EGLConfig> configs((size_t)count);
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    for (EGLint i = 0; i < count; ++i) {
        EGLint id = 0;
        if (eglGetConfigAttrib(display, configs[(size_t)i], EGL_NATIVE_VISUAL_ID, &id) &&
            (VisualID)id == visual)
            return configs[(size_t)i];
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<X11EglSurface> X11EglSurface::create(void* x11, unsigned long window,
                                                     std::string* reason) {
    prepareGLEnvironment(GLShaderCache::keep);
    auto* display = (Display*)x11;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, (Window)window, &attributes)) {
        *reason = "the window's attributes cannot be read";
        return nullptr;
    }
    EGLDisplay egl = x11Display(display);
    // The bound API is a state of the thread, and eglCreateContext follows it: without this call
    // it would make an OpenGL ES context, the default.
    if (egl == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) {
        *reason = "the X display offers no EGL with desktop OpenGL";
        return nullptr;
    }
    // The window already exists and its visual is fixed, so the configuration has to fit the
    // window; surface creation fails when the two do not match.
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    EGLConfig config = configForVisual(egl, visual);
    if (!config) {
        // Room for "0x", the 16 hexadecimal digits of a 64-bit id and the closing zero: 19
        // characters.
        char visualText[24];
        std::snprintf(visualText, sizeof visualText, "0x%lx", visual);
        *reason = std::string("no EGL configuration draws into the window's visual ") + visualText;
        return nullptr;
    }
    EGLSurface surface = eglCreateWindowSurface(egl, config, (EGLNativeWindowType)window, nullptr);
    if (surface == EGL_NO_SURFACE) {
        *reason = "EGL cannot draw into the window";
        return nullptr;
    }
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT) {
        // No object owns the surface yet, so it is destroyed by hand here. From the construction
        // below on, the destructor does it, also when makeCurrent fails.
        eglDestroySurface(egl, surface);
        *reason = "the driver offers no OpenGL 3.3 core context";
        return nullptr;
    }
    std::unique_ptr<X11EglSurface> created(new X11EglSurface(egl, surface, context));
    if (!created->makeCurrent()) {
        *reason = "the OpenGL context cannot be made current on the window";
        return nullptr;
    }
    return created;
}

X11EglSurface::X11EglSurface(void* display, void* surface, void* context)
    : display_(display), surface_(surface), context_(context) {}

X11EglSurface::~X11EglSurface() {
    // EGL puts off destroying a context or surface that is still current, so both are unbound
    // first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    eglDestroySurface(display_, surface_);
}

bool X11EglSurface::makeCurrent() {
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void X11EglSurface::swapBuffers() { eglSwapBuffers(display_, surface_); }

bool X11EglSurface::setSwapInterval(int interval) {
    // The interval belongs to the surface bound to the current context, hence makeCurrent first.
    // EGL silently clamps the value to the configuration's range, so true does not prove that
    // exactly this interval is in force.
    return makeCurrent() && eglSwapInterval(display_, interval) == EGL_TRUE;
}
