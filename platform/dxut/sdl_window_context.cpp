#include "platform/dxut/sdl_window_context.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/d3d9/gl.h"
#include "platform/dxut/x11_egl_surface.h"

namespace {

bool isSoftwareRendererName(const std::string& name) {
    return name.find("llvmpipe") != std::string::npos ||
           name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos ||
           name.find("Software") != std::string::npos;
}

// The EGL surface and context of a window SDL only wraps.
std::unique_ptr<X11EglSurface> foreignWindowSurface(SDL_Window* window, std::string* reason) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        *reason = "the window is not an X11 window";
        return nullptr;
    }
    return X11EglSurface::create(info.info.x11.display, info.info.x11.window, reason);
}

}  // namespace

std::unique_ptr<SdlWindowContext> SdlWindowContext::create(SDL_Window* window, std::string* reason) {
    if (!window) {
        *reason = "there is no window to draw in";
        return nullptr;
    }
    std::unique_ptr<SdlWindowContext> created;
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FOREIGN) {
        std::unique_ptr<X11EglSurface> surface = foreignWindowSurface(window, reason);
        if (!surface) return nullptr;
        created.reset(new SdlWindowContext(window, nullptr, std::move(surface)));
    } else {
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
        created.reset(new SdlWindowContext(window, context, nullptr));
    }
    created->describeDriver();
    return created;
}

SdlWindowContext::SdlWindowContext(SDL_Window* window, void* context,
                                   std::unique_ptr<X11EglSurface> foreign)
    : window_(window), context_(context), foreign_(std::move(foreign)) {}

void SdlWindowContext::describeDriver() {
    const GLubyte* name = glGetString(GL_RENDERER);
    renderer_ = name ? (const char*)name : "unknown renderer";
    software_ = isSoftwareRendererName(renderer_);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize_ = (unsigned)maxSize;
    glGenFramebuffers(1, &readFramebuffer_);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
}

SdlWindowContext::~SdlWindowContext() {
    makeCurrent();
    if (readFramebuffer_) glDeleteFramebuffers(1, &readFramebuffer_);
    if (foreign_) {
        foreign_.reset();
        return;
    }
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext((SDL_GLContext)context_);
}

void SdlWindowContext::makeCurrent() {
    if (foreign_) foreign_->makeCurrent();
    else SDL_GL_MakeCurrent(window_, (SDL_GLContext)context_);
}

void SdlWindowContext::setDrawableSize(int width, int height) {
    drawableWidth_ = width;
    drawableHeight_ = height;
}

bool SdlWindowContext::setSwapInterval(int interval) {
    if (foreign_) return foreign_->setSwapInterval(interval);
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
    if (foreign_) foreign_->swapBuffers();
    else SDL_GL_SwapWindow(window_);
}
