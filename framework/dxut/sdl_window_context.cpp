/*
 * Sets up drawing for an SDL window along one of two paths, and later calls follow the path
 * chosen. A window SDL made gets an SDL context in context_; a foreign one gets an X11EglSurface
 * in foreign_ and leaves context_ null, so testing foreign_ picks the path in each method. create
 * reads the driver's name and limits once a context exists, and adds a shared-memory presenter
 * only for a software driver on X11. The drawable size stored here also sizes the presenter's
 * pictures.
 */
#include "framework/dxut/sdl_window_context.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "framework/dxut/x11_egl_surface.h"
#include "framework/dxut/x11_shm_presenter.h"

namespace {

// Searches for a part of the name, since drivers surround it with version details. The match is
// case-sensitive.
bool isSoftwareRendererName(const std::string& name) {
    return name.find("llvmpipe") != std::string::npos ||
           name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos ||
           name.find("Software") != std::string::npos;
}

// The X connection and window behind an SDL window, when it is an X11 one.
bool x11WindowOf(SDL_Window* window, SDL_SysWMinfo* info) {
    // SDL reads this version to learn the layout of the caller's struct, so it must be filled in
    // before the query.
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// The EGL surface and context of a window SDL only wraps.
std::unique_ptr<X11EglSurface> foreignWindowSurface(SDL_Window* window, std::string* reason) {
    SDL_SysWMinfo info;
    if (!x11WindowOf(window, &info)) {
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
            // No SdlWindowContext owns the context yet, so it is deleted by hand, after the error
            // text has been read.
            SDL_GL_DeleteContext(context);
            return nullptr;
        }
        created.reset(new SdlWindowContext(window, context, nullptr));
    }
    // Asks about the current context, so it has to come after the branches above.
    const GLDriverInfo driver = currentDriverInfo();
    created->renderer_ = driver.renderer;
    created->software_ = isSoftwareRendererName(created->renderer_);
    created->maxTextureSize_ = driver.maxTextureSize;
    // Only the starting size; later changes arrive through setDrawableSize.
    SDL_GL_GetDrawableSize(window, &created->drawableWidth_, &created->drawableHeight_);
    // A GPU shows its framebuffer more cheaply than its pixels could travel.
    SDL_SysWMinfo info;
    if (created->software_ && x11WindowOf(window, &info)) {
        // Pictures must go to the window the surface draws in, so a foreign surface is asked for
        // it instead of using the one SDL reports.
        const unsigned long drawn =
            created->foreign_ ? created->foreign_->drawnWindow() : info.info.x11.window;
        created->presenter_ = X11ShmPresenter::create(info.info.x11.display, drawn);
    }
    return created;
}

SdlWindowContext::SdlWindowContext(SDL_Window* window, void* context,
                                   std::unique_ptr<X11EglSurface> foreign)
    : window_(window), context_(context), foreign_(std::move(foreign)) {}

SdlWindowContext::~SdlWindowContext() {
    // The presenter goes first, while the surface or context it stands beside still exists.
    presenter_.reset();
    if (foreign_) return;  // the surface releases its own context
    // Unbinds the context so that it is not deleted while current.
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
    if (foreign_) foreign_->resize(width, height);
}

bool SdlWindowContext::setSwapInterval(int interval) {
    if (foreign_) return foreign_->setSwapInterval(interval);
    // SDL applies the interval to the current context, so this one has to be current first.
    makeCurrent();
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void SdlWindowContext::drawableSize(int* width, int* height) const {
    *width = drawableWidth_;
    *height = drawableHeight_;
}

void SdlWindowContext::swapBuffers() {
    if (foreign_) foreign_->swapBuffers();
    else SDL_GL_SwapWindow(window_);
}

void* SdlWindowContext::pictureMemory(int* rowBytes) {
    // Null means there is no presenter. Otherwise the picture has the last size stored here.
    return presenter_ ? presenter_->pixels(drawableWidth_, drawableHeight_, rowBytes) : nullptr;
}

void SdlWindowContext::showPicture() {
    if (presenter_) presenter_->show();
}
