#include "framework/dxut/frame_pacer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {

// A swap that blocks for the display takes up to a refresh; one that does
// not returns within a few milliseconds. Half a refresh tells them apart.
constexpr double kBlockedFraction = 0.5;

}  // namespace

void FramePacer::setRefreshRate(double hertz) {
    period_ = hertz > 0 ? 1.0 / hertz : 1.0 / 60.0;
    restart();
}

void FramePacer::setMinimumFrameTime(double seconds) {
    minimum_ = seconds > 0 ? seconds : 0;
    restart();
}

double FramePacer::waitAfterPresent(double now, double presentSeconds, bool vsync) {
    const double spacing = vsync ? std::max(period_, minimum_) : minimum_;
    if (spacing <= 0) {
        restart();
        return 0;
    }
    // A swap that waited for the display paced this frame by itself; the
    // next comes a spacing from now, unless the minimum frame time, longer
    // than a refresh, still has to be kept from the frame before.
    const bool displayPaced = vsync && presentSeconds >= kBlockedFraction * period_;
    if ((displayPaced && minimum_ <= period_) || nextFrame_ < 0 || now >= nextFrame_) {
        // Or there is no earlier frame to count from, or the loop is behind:
        // start counting from now.
        nextFrame_ = now + spacing;
        return 0;
    }
    const double wait = nextFrame_ - now;
    nextFrame_ += spacing;
    return wait;
}

double displayRefreshRate(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo((SDL_Window*)sdlWindow, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return 0;
    Display* display = info.info.x11.display;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return 0;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return 0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, attributes.root);
    if (!config) return 0;
    const short rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate;
}
