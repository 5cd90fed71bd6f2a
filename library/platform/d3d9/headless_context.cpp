// The headless device: an EGL context on Mesa's surfaceless platform (or the
// default display), with nothing to present to.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "gl.h"
#include "headless.h"

namespace ondivex {

namespace {

// One EGL display for the process; it is initialised once and kept, since
// terminating it would end every other context of the process. The first
// caller settles the driver's shader cache.
EGLDisplay processDisplay(GLShaderCache cache, std::string* reason) {
    // The outcome of the first attempt, good or bad, is kept in these for the life of the process.
    // A later call tries nothing again, and its `cache` argument has no effect.
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    static std::string failure;
    if (!tried) {
        tried = true;
        prepareGLEnvironment(cache);
        auto getPlatformDisplay =
            (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                         nullptr);
        // Reached with no display when the extension's entry point is missing or the surfaceless
        // platform is refused; the default display is the second choice.
        if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            // Clearing the display lets the one test below the block stand for each way of
            // failing, and keeps a half-prepared display from being handed out.
            display = EGL_NO_DISPLAY;
            failure = "no EGL display could be initialised";
        } else if (!eglBindAPI(EGL_OPENGL_API)) {
            // EGL starts out with OpenGL ES bound, so desktop OpenGL has to be chosen before
            // kCoreContext can ask for a desktop core profile.
            display = EGL_NO_DISPLAY;
            failure = "the EGL display offers no desktop OpenGL";
        }
    }
    if (display == EGL_NO_DISPLAY && reason) *reason = failure;
    return display;
}

const EGLint kCoreContext[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};

// Owns the context but not the display, which belongs to the process and is left initialised.
class HeadlessContext : public GLContext {
public:
    HeadlessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~HeadlessContext() override {
        // EGL puts off destroying a context that is still current, so it is released first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    void makeCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
    void drawableSize(int* width, int* height) const override { *width = *height = 0; }
    void swapBuffers() override {}

private:
    EGLDisplay display_;
    EGLContext context_;
};

}  // namespace

HRESULT createHeadlessDevice(UINT width, UINT height, IDirect3DDevice9** device,
                             std::string* reason) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    EGLDisplay display = processDisplay(GLShaderCache::disable, reason);
    if (display == EGL_NO_DISPLAY) return D3DERR_NOTAVAILABLE;
    // No config is named because the context never gets a surface whose format it would have to
    // match.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kCoreContext);
    if (context == EGL_NO_CONTEXT) {
        if (reason) *reason = "the driver offers no OpenGL 3.3 core context";
        return D3DERR_NOTAVAILABLE;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // No HeadlessContext owns the context yet, so this path has to destroy it by hand.
        eglDestroyContext(display, context);
        if (reason) *reason = "the OpenGL context cannot be made current without a surface";
        return D3DERR_NOTAVAILABLE;
    }
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    // From here the unique_ptr owns the context, so a failed create needs no eglDestroyContext in
    // this function.
    HRESULT hr = IDirect3DDevice9::create(std::make_unique<HeadlessContext>(display, context),
                                          params, D3DDEVTYPE_HAL, device);
    if (FAILED(hr) && reason)
        *reason = std::string("the device refuses a back buffer of this size (") +
                  resultName(hr) + ")";
    return hr;
}

unsigned driverMaxTextureSize() {
    EGLDisplay display = processDisplay(GLShaderCache::keep, nullptr);
    if (display == EGL_NO_DISPLAY) return 0;
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kCoreContext);
    if (context == EGL_NO_CONTEXT) return 0;
    unsigned size = 0;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        size = currentDriverInfo().maxTextureSize;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // The two eglMakeCurrent calls above bypass GLContext. Without this, a device whose
        // context was the last one bound would take it for still current, and its next bind would
        // skip the switch.
        GLContext::forgetCurrent();
    }
    // Also reached when the context could not be made current; the size is then still 0, the same
    // answer as for no context.
    eglDestroyContext(display, context);
    return size;
}

}  // namespace ondivex
