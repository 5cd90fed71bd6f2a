// The GL context of the framework's SDL window: what a windowed device draws
// with and presents through.
//
// The device copies its back buffer onto the window's default framebuffer
// when it presents, at the drawable size this context tells it; the context
// then swaps. Only the device calls GL. With a software renderer on an X
// server that shares memory, the device reads the back buffer into the
// context's picture memory instead, which goes to the window through shared
// memory (x11_shm_presenter.h): the cheapest way to the screen it has.
//
// The driver is the one SDL loaded for the process; isSoftwareRenderer tells
// whether it is a software renderer (Mesa's llvmpipe, softpipe or swrast).
// An existing window that SDL only wraps (SDL_CreateWindowFrom) is drawn
// through an EGL surface of the context's own (x11_egl_surface.h), since SDL
// makes none for it.
#pragma once

#include <memory>
#include <string>

#include "framework/library_names.h"
#include "platform/d3d9/gl_context.h"

struct SDL_Window;
class X11EglSurface;
class X11ShmPresenter;

class SdlWindowContext : public GLContext {
public:
    // Creates an OpenGL 3.3 core context on the window and makes it current.
    // Null with a sentence in *reason on failure.
    static std::unique_ptr<SdlWindowContext> create(SDL_Window* window, std::string* reason);
    ~SdlWindowContext() override;

    void makeCurrent() override;
    void drawableSize(int* width, int* height) const override;
    void swapBuffers() override;
    void* pictureMemory(int* rowBytes) override;
    void showPicture() override;
    // False where pictures go through shared memory: then presenting never
    // waits for the display's refresh, and the frame pacer keeps the pace.
    bool presentMayWaitForDisplay() const { return !presenter_; }

    // The window's drawable size in pixels; the framework tells it on every
    // change, so presenting asks nothing of SDL or GL. A foreign window's
    // surface follows it (x11_egl_surface.h).
    void setDrawableSize(int width, int height);
    // 1 waits for vertical sync when presenting, 0 does not. False when the
    // driver cannot do what is asked (presenting still works).
    bool setSwapInterval(int interval);
    bool isSoftwareRenderer() const { return software_; }
    unsigned maxTextureSize() const { return maxTextureSize_; }

private:
    SdlWindowContext(SDL_Window* window, void* context, std::unique_ptr<X11EglSurface> foreign);

    SDL_Window* window_;
    void* context_;  // SDL_GLContext; null in a foreign window
    std::unique_ptr<X11EglSurface> foreign_;  // the foreign window's surface and context
    std::unique_ptr<X11ShmPresenter> presenter_;  // null: shown through GL
    int drawableWidth_ = 0, drawableHeight_ = 0;
    std::string renderer_;
    bool software_ = false;
    unsigned maxTextureSize_ = 0;
};
