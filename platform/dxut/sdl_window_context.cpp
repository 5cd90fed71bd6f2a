/*
 * Gives an SDL window an OpenGL context and keeps the two together for as long as the object
 * lives. create makes the context current before it reads the driver's facts and the drawable's
 * size into the object, so later questions are answered from stored values. The stored size
 * changes only through setDrawableSize. The window is borrowed: the destructor deletes the context
 * and leaves the window alone.
 */
#include "platform/dxut/sdl_window_context.h"

#include <SDL.h>

namespace {

// Looks for case-sensitive pieces of the renderer string, so a name with a version after
// "llvmpipe" still matches, while "software" in lower case does not.
bool isSoftwareRendererName(const std::string& name) {
    return name.find("llvmpipe") != std::string::npos ||
           name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos ||
           name.find("Software") != std::string::npos;
}

}  // namespace

std::unique_ptr<SdlWindowContext> SdlWindowContext::create(SDL_Window* window, std::string* reason) {
    if (!window) {
        *reason = "there is no window to draw in";
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        *reason = std::string("the driver offers no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        *reason = std::string("the OpenGL context cannot be made current (") + SDL_GetError() + ")";
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    std::unique_ptr<SdlWindowContext> created(new SdlWindowContext(window, context));
    const GLDriverInfo driver = currentDriverInfo();
    created->renderer_ = driver.renderer;
    created->software_ = isSoftwareRendererName(created->renderer_);
    created->maxTextureSize_ = driver.maxTextureSize;
    SDL_GL_GetDrawableSize(window, &created->drawableWidth_, &created->drawableHeight_);
    return created;
}

SdlWindowContext::SdlWindowContext(SDL_Window* window, void* context)
    : window_(window), context_(context) {}

SdlWindowContext::~SdlWindowContext() {
    // Unbinds first, so that the thread is not left with a deleted context as its current one.
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext((SDL_GLContext)context_);
}

void SdlWindowContext::makeCurrent() { SDL_GL_MakeCurrent(window_, (SDL_GLContext)context_); }

void SdlWindowContext::setDrawableSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
}

bool SdlWindowContext::setSwapInterval(int interval) {
    // SDL applies the interval to the current context, so this one is made current first and stays
    // current afterwards.
    makeCurrent();
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void SdlWindowContext::drawableSize(int* width, int* height) const {
    *width = drawableWidth_;
    *height = drawableHeight_;
}

void SdlWindowContext::swapBuffers() { SDL_GL_SwapWindow(window_); }
