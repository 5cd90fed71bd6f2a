#include "platform/dxut/sdl_window_context.h"

#include <SDL.h>

#include "platform/d3d9/gl.h"

namespace {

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
    const GLubyte* name = glGetString(GL_RENDERER);
    created->renderer_ = name ? (const char*)name : "unknown renderer";
    created->software_ = isSoftwareRendererName(created->renderer_);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    created->maxTextureSize_ = (unsigned)maxSize;
    glGenFramebuffers(1, &created->readFramebuffer_);
    SDL_GL_GetDrawableSize(window, &created->drawableWidth_, &created->drawableHeight_);
    return created;
}

SdlWindowContext::SdlWindowContext(SDL_Window* window, void* context)
    : window_(window), context_(context) {}

SdlWindowContext::~SdlWindowContext() {
    makeCurrent();
    if (readFramebuffer_) glDeleteFramebuffers(1, &readFramebuffer_);
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext((SDL_GLContext)context_);
}

void SdlWindowContext::makeCurrent() { SDL_GL_MakeCurrent(window_, (SDL_GLContext)context_); }

void SdlWindowContext::setDrawableSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
}

bool SdlWindowContext::setSwapInterval(int interval) {
    makeCurrent();
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void SdlWindowContext::present(unsigned backBuffer, int width, int height) {
    if (drawableWidth_ > 0 && drawableHeight_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool sameSize = width == drawableWidth_ && height == drawableHeight_;
        // Row 0 of the back buffer is GL's y = 0; the window's top is its last row.
        glBlitFramebuffer(0, 0, width, height, 0, drawableHeight_, drawableWidth_, 0,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    SDL_GL_SwapWindow(window_);
}
