/*
 * Sets up an OpenGL context on an X11 window the caller already has, and keeps the EGL and X
 * objects behind it together. create() picks a configuration by matching the window's visual,
 * falls back to a covering child window of a visual EGL can use, then makes the surface and the
 * context. Until the object exists, a failing step releases by hand what was made before it; from
 * then on the destructor does. The X connection, the given window and the EGL display are used but
 * not closed here.
 */
#include "framework/dxut/x11_egl_surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "framework/library_names.h"
#include "platform/d3d9/gl_context.h"
#include "framework/dxut/x11_requests.h"

namespace {

// The EGL display of the X connection. It is initialised here and not
// terminated: SDL's video may use the same display, and ends it itself.
EGLDisplay x11Display(Display* display) {
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay egl = getPlatformDisplay
                         ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, display, nullptr)
                         : eglGetDisplay((EGLNativeDisplayType)display);
    EGLint major = 0, minor = 0;
    // Initialising a display that is already initialised succeeds and changes nothing, so this
    // works whether or not SDL came first.
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, &major, &minor)) return EGL_NO_DISPLAY;
    return egl;
}

void releaseChild(Display* display, Window child, Colormap colormap) {
    // Either handle may be 0 and is then skipped; with both 0, as for a window drawn into
    // directly, no round trip to the server is made.
    if (!child && !colormap) return;
    // The child is gone once its parent is destroyed: errors are no matter.
    runTolerantly(display, [&] {
        if (child) XDestroyWindow(display, child);
        if (colormap) XFreeColormap(display, colormap);
    });
}

// The window-capable desktop-GL configurations with their native visuals.
std::vector<std::pair<EGLConfig, VisualID>> windowConfigs(EGLDisplay display) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    // Asked without an array, eglChooseConfig only reports how many configurations match; the
    // second call fills the vector and sets count to the number written, which bounds the loop.
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) return {};
    std::vector<EGLConfig> configs((size_t)count);
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    std::vector<std::pair<EGLConfig, VisualID>> out;
    for (EGLint i = 0; i < count; ++i) {
        EGLint id = 0;
        // An id of 0 means the configuration has no X visual, so no window could be matched to it.
        if (eglGetConfigAttrib(display, configs[(size_t)i], EGL_NATIVE_VISUAL_ID, &id) && id != 0)
            out.emplace_back(configs[(size_t)i], (VisualID)id);
    }
    return out;
}

// The configuration whose native visual is `visual`.
EGLConfig configForVisual(EGLDisplay display, VisualID visual) {
    for (const auto& [config, id] : windowConfigs(display))
        if (id == visual) return config;
    return nullptr;
}

// A configuration for a child window when the window's own visual has none
// (a 32-bit ARGB window): the first one whose visual is an opaque (24-bit)
// one of the screen, with that visual in *chosen.
EGLConfig configForChild(EGLDisplay egl, Display* display, int screen, XVisualInfo* chosen) {
    for (const auto& [config, id] : windowConfigs(egl)) {
        XVisualInfo pattern{};
        pattern.visualid = id;
        pattern.screen = screen;
        int found = 0;
        XVisualInfo* info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &found);
        const bool opaque = info && found > 0 && info->depth == 24;
        // The structure is copied before XFree releases the list; the Visual it points to belongs
        // to the display and stays valid for creating the child.
        if (opaque) *chosen = *info;
        if (info) XFree(info);
        if (opaque) return config;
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
    if (egl == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) {
        *reason = "the X display offers no EGL with desktop OpenGL";
        return nullptr;
    }
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    EGLConfig config = configForVisual(egl, visual);
    // A window of a visual EGL cannot draw into gets a child of one it can,
    // covering it; X destroys the child with its parent.
    Window child = 0;
    Colormap colormap = 0;
    if (!config) {
        XVisualInfo childVisual{};
        config = configForChild(egl, display, XScreenNumberOfScreen(attributes.screen), &childVisual);
        if (!config) {
            // Room for the longest id: the prefix 0x, 16 hex digits of a 64-bit value and the
            // terminator make 19 characters.
            char visualText[24];
            std::snprintf(visualText, sizeof visualText, "0x%lx", visual);
            *reason = std::string("no EGL configuration draws into the window's visual ") + visualText +
                      " or into an opaque child window";
            return nullptr;
        }
        // A window whose visual differs from its parent's cannot inherit the parent's colormap,
        // nor its border pixmap at another depth: without a colormap and border pixel of its own,
        // XCreateWindow fails with BadMatch.
        colormap = XCreateColormap(display, (Window)window, childVisual.visual, AllocNone);
        XSetWindowAttributes set{};
        set.colormap = colormap;
        set.border_pixel = 0;
        set.background_pixmap = None;  // the parent's content until the first picture
        // X rejects a width or height of 0 with BadValue, hence the minimum of 1.
        child = XCreateWindow(display, (Window)window, 0, 0, (unsigned)std::max(attributes.width, 1),
                              (unsigned)std::max(attributes.height, 1), 0, childVisual.depth, InputOutput,
                              childVisual.visual, CWColormap | CWBorderPixel | CWBackPixmap, &set);
        XMapWindow(display, child);
        XFlush(display);
    }
    const Window target = child ? child : (Window)window;
    // The target's visual has to be the configuration's native one, or EGL refuses the surface;
    // both ways of choosing `config` above see to that.
    EGLSurface surface = eglCreateWindowSurface(egl, config, (EGLNativeWindowType)target, nullptr);
    if (surface == EGL_NO_SURFACE) {
        releaseChild(display, child, colormap);
        *reason = "EGL cannot draw into the window";
        return nullptr;
    }
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT) {
        eglDestroySurface(egl, surface);
        releaseChild(display, child, colormap);
        *reason = "the driver offers no OpenGL 3.3 core context";
        return nullptr;
    }
    // The object takes ownership here: if makeCurrent fails below, returning null destroys
    // `created`, and its destructor releases context, surface, child and colormap. The X members
    // must therefore be set before that call.
    std::unique_ptr<X11EglSurface> created(new X11EglSurface(egl, surface, context));
    created->x11_ = display;
    created->window_ = window;
    created->child_ = child;
    created->colormap_ = colormap;
    if (!created->makeCurrent()) {
        *reason = "the OpenGL context cannot be made current on the window";
        return nullptr;
    }
    return created;
}

X11EglSurface::X11EglSurface(void* display, void* surface, void* context)
    : display_(display), surface_(surface), context_(context) {}

X11EglSurface::~X11EglSurface() {
    // Unbound first, because EGL only marks a current context or surface for deletion and keeps it
    // until it is no longer current. The surface then goes before the child window it draws into.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    GLContext::forgetCurrent();
    eglDestroyContext(display_, context_);
    eglDestroySurface(display_, surface_);
    releaseChild((Display*)x11_, child_, colormap_);
}

void X11EglSurface::resize(int width, int height) {
    // Without a child the surface sits on the window itself, and there is nothing to resize here.
    // Sizes below 1 are ignored, as X would reject them.
    if (!child_ || width < 1 || height < 1) return;
    runTolerantly((Display*)x11_,
                  [&] { XResizeWindow((Display*)x11_, child_, (unsigned)width, (unsigned)height); });
}

bool X11EglSurface::makeCurrent() {
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void X11EglSurface::swapBuffers() { eglSwapBuffers(display_, surface_); }

bool X11EglSurface::setSwapInterval(int interval) {
    // The interval applies to the surface bound to the calling thread's current context, so this
    // one is made current first; if that fails, the interval is left as it was.
    return makeCurrent() && eglSwapInterval(display_, interval) == EGL_TRUE;
}
