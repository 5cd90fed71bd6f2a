// The framework's window: creation (or an existing window), its icon and the
// cursor rules.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/library_names.h"
#include "platform/d3d9/gl_context.h"
#include "platform/d3dx9/image_resample.h"
#include "platform/d3dx9/png_reader.h"
#include "framework/dxut/existing_window.h"
#include "framework/dxut/framework_state.h"
#include "framework/dxut/window_watch.h"
#include "platform/win32/text_encoding.h"

namespace {

// Larger icons are scaled down to this side: desktops show a window's icon
// no larger, and the icon goes to the X server in one request, which one of
// 2048 x 2048 pixels (16 MiB) exceeds.
constexpr uint32_t kMaxIconSide = 256;

// The framework's own window icon: rings of a wave on deep blue, drawn once.
SDL_Surface* builtInIcon() {
    constexpr int size = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    auto* pixels = (Uint8*)icon->pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double ring = 0.5 + 0.5 * std::cos(r * 0.9);
            Uint8* p = pixels + y * icon->pitch + x * 4;
            p[0] = (Uint8)(20 + 60 * ring);
            p[1] = (Uint8)(70 + 110 * ring);
            p[2] = (Uint8)(140 + 115 * ring);
            p[3] = r < size / 2.0 ? 255 : 0;
        }
    }
    return icon;
}

// SDL falls back to drivers without a screen (offscreen, dummy) when no
// display exists; a window there shows nothing, so they count as no display
// unless SDL_VIDEODRIVER asks for them.
bool startVideo(std::string* reason) {
    // GL through EGL on X11 too, as the headless device has it. An existing
    // window is an X11 window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (framework().existingWindow) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    prepareGLEnvironment(GLShaderCache::keep);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *reason = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool screenless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (screenless && !(requested && *requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *reason = "neither an X11 nor a Wayland display is reachable; DISPLAY is " +
                  std::string(SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : "not set");
        return false;
    }
    // The driver is chosen once per process, when the GL library loads: a
    // start with -forceref asks Mesa for its software renderer. One reference
    // on the library is kept for the life of the process, so the driver is
    // not unloaded and loaded again with each device.
    if (framework().switches.deviceType == DeviceTypeSwitch::ForceRef)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

int windowPosition(int requested, const std::optional<int>& fromSwitch) {
    if (fromSwitch) return *fromSwitch;
    return requested == CW_USEDEFAULT ? (int)SDL_WINDOWPOS_UNDEFINED : requested;
}

}  // namespace

HRESULT DXUTCreateWindow(const wchar_t* title, HINSTANCE, HICON icon, HMENU, int x, int y) {
    FrameworkState& f = framework();
    if (f.failed) return E_FAIL;
    if (f.window) return S_OK;
    if (!f.initialised) DXUTInit();
    if (f.failed) return E_FAIL;
    if (title) f.title = utf8FromWide(title);
    if (startUpCutShort()) return E_ABORT;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        std::string reason;
        catchLostDisplay();
        const bool started = startVideo(&reason);
        catchLostDisplay();
        if (!started) {
            failFramework(DXUT_EXIT_NO_WINDOW,
                          "The window cannot be created: no display is available (" + reason + ").");
            return E_FAIL;
        }
        f.videoStarted = true;
    }
    if (startUpCutShort()) return E_ABORT;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);  // the window is opaque whatever the back buffer's alpha
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the device has its own depth buffers
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    if (f.existingWindow) {
        // Title, icon and size stay the owner's.
        std::string reason;
        f.window = openExistingWindow(f.existingWindowId, &reason);
        if (!f.window) {
            failFramework(DXUT_EXIT_NO_WINDOW, reason);
            return E_FAIL;
        }
        // The root window stays; another program's window may go at any time.
        startWindowWatch(f.existingWindowId == DXUT_ROOT_WINDOW ? 0 : f.existingWindowId);
        return S_OK;
    }
    f.window = SDL_CreateWindow(f.title.c_str(), windowPosition(x, f.switches.startX),
                                windowPosition(y, f.switches.startY), f.windowedWidth,
                                f.windowedHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!f.window) {
        failFramework(DXUT_EXIT_NO_WINDOW,
                      std::string("The window cannot be created (") + SDL_GetError() + ").");
        return E_FAIL;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) startWindowWatch(0);
    if (icon) {
        SDL_SetWindowIcon(f.window, (SDL_Surface*)icon);
    } else if (SDL_Surface* own = builtInIcon()) {
        SDL_SetWindowIcon(f.window, own);
        SDL_FreeSurface(own);
    }
    return S_OK;
}

void DXUTUseExistingWindow(unsigned long windowId) {
    FrameworkState& f = framework();
    if (f.window) return;
    f.existingWindow = true;
    f.existingWindowId = windowId;
}

HICON DXUTLoadIconFromFile(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    RgbaImage image;
    if (readPngFile(utf8FromWide(path), &image, nullptr) != PngReadStatus::ok) return nullptr;
    if (image.width > kMaxIconSide || image.height > kMaxIconSide) {
        const double scale = (double)kMaxIconSide / std::max(image.width, image.height);
        auto scaled = [&](uint32_t side) { return std::max<uint32_t>(1, (uint32_t)std::lround(side * scale)); };
        image = resampledImage(image, scaled(image.width), scaled(image.height), ResampleFilter::area);
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, (int)image.width, (int)image.height, 32,
                                                       SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy((Uint8*)icon->pixels + y * icon->pitch, image.pixels.data() + (size_t)y * image.width * 4,
                    image.width * 4);
    return icon;
}

void DXUTDestroyIcon(HICON icon) {
    if (icon) SDL_FreeSurface((SDL_Surface*)icon);
}

void DXUTSetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen) {
    FrameworkState& f = framework();
    f.showCursorFullScreen = showCursorWhenFullScreen;
    f.clipCursorFullScreen = clipCursorWhenFullScreen;
    applyCursorSettings();
}

void applyCursorSettings() {
    FrameworkState& f = framework();
    if (!f.window) return;
    if (f.existingWindow) {
        // Nothing but the picture shows in another program's window.
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    const bool fullScreen = f.device && !f.settings.pp.Windowed;
    SDL_ShowCursor(!fullScreen || f.showCursorFullScreen ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(f.window, fullScreen && f.clipCursorFullScreen ? SDL_TRUE : SDL_FALSE);
}
