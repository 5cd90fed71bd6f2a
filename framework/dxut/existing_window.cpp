#include "framework/dxut/existing_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/dxut/dxut.h"
#include "framework/dxut/window_watch.h"
#include "framework/dxut/x11_requests.h"

namespace {

std::string displayName() {
    const char* name = std::getenv("DISPLAY");
    return name && *name ? std::string("display ") + name : "the display (DISPLAY is not set)";
}

// The window's X id when it exists (the root window's for DXUT_ROOT_WINDOW),
// 0 with the reason otherwise; its size in *width x *height when given.
Window existingWindow(unsigned long windowId, std::string* reason, int* width = nullptr,
                      int* height = nullptr) {
    catchLostDisplay();  // a server that ends during the check ends the program as later
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *reason = "Cannot draw into " + existingWindowName(windowId) + ": no X server answers on " +
                  displayName() + ".";
        return 0;
    }
    // X ids are 32-bit numbers; a larger one would be cut short on the wire.
    const bool root = windowId == DXUT_ROOT_WINDOW;
    const Window window = root ? DefaultRootWindow(display) : (Window)windowId;
    bool exists = root || windowId <= 0xFFFFFFFFul;
    if (exists) {
        // A bad id is an X error: an answer here, not the end of the process.
        XWindowAttributes attributes{};
        Status got = 0;
        const bool answered =
            runTolerantly(display, [&] { got = XGetWindowAttributes(display, window, &attributes); });
        exists = answered && got != 0;
        if (exists && width && height) {
            *width = attributes.width;
            *height = attributes.height;
        }
    }
    XCloseDisplay(display);
    if (!exists) {
        *reason = "Cannot draw into " + existingWindowName(windowId) + ": there is no such window on " +
                  displayName() + ".";
        return 0;
    }
    return window;
}

}  // namespace

bool measureExistingWindow(unsigned long windowId, int* width, int* height) {
    std::string reason;
    return existingWindow(windowId, &reason, width, height) != 0;
}

std::string existingWindowName(unsigned long windowId) {
    if (windowId == DXUT_ROOT_WINDOW) return "the root window";
    char text[40];
    std::snprintf(text, sizeof text, "the window 0x%lx", windowId);
    return text;
}

SDL_Window* openExistingWindow(unsigned long windowId, std::string* reason) {
    const Window window = existingWindow(windowId, reason);
    if (!window) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) {
        *reason = "Cannot draw into " + existingWindowName(windowId) + ": SDL's video runs on " +
                  (driver ? driver : "no driver") + ", not on X11.";
        return nullptr;
    }
    // Drops are the owner's business: SDL would mark the window as a drop target.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    SDL_Window* wrapped = SDL_CreateWindowFrom((const void*)(uintptr_t)window);
    if (!wrapped) {
        *reason = "Cannot draw into " + existingWindowName(windowId) + " (" + SDL_GetError() + ").";
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(wrapped, &info) && info.subsystem == SDL_SYSWM_X11) {
        // Adds the size changes to what SDL's connection hears of the window;
        // no other client's selection is touched.
        XWindowAttributes attributes;
        long mask = 0;
        if (XGetWindowAttributes(info.info.x11.display, window, &attributes))
            mask = attributes.your_event_mask;
        XSelectInput(info.info.x11.display, window, mask | StructureNotifyMask);
        XFlush(info.info.x11.display);
    }
    return wrapped;
}

void releaseExistingWindow(SDL_Window* window, unsigned long windowId) {
    if (!window || windowId != DXUT_ROOT_WINDOW) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // The cursor outlives this connection while the root window refers to it.
    XUndefineCursor(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}
