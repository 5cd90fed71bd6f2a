// Paces presented frames to the display's refresh when Present does not,
// and to a minimum frame time when one is set.
//
// Some drivers (a software rasteriser, a virtual X server) return from the
// swap at once even with vsync asked for, and the loop would then render as
// fast as the processor allows. After each Present the framework asks the
// pacer how long to wait: when the swap itself waited for the display (it
// took a good part of a refresh) nothing; when the loop is behind nothing
// either; otherwise until one refresh after the previous frame. Frames are
// then spaced at least one refresh apart, and no frame waits more than one.
// A minimum frame time (a screensaver's frame-rate setting) spaces frames at
// least that far apart too, with vsync on or off.
//
// The pacer only computes; the caller owns the clock and the sleep.
#pragma once

class FramePacer {
public:
    // One refresh in seconds; a rate of 0 or less (unknown) counts as 60 Hz.
    void setRefreshRate(double hertz);
    double refreshPeriod() const { return period_; }

    // Seconds from one frame to the next at least; 0 (the default) for none.
    void setMinimumFrameTime(double seconds);
    double minimumFrameTime() const { return minimum_; }

    // Called right after Present returned at `now` (seconds, monotonic),
    // having taken `presentSeconds`; `vsync` tells whether the frame was to
    // wait for the display. Returns the seconds to wait.
    double waitAfterPresent(double now, double presentSeconds, bool vsync = true);

    // Forgets the previous frame, as after a pause or a change of settings.
    void restart() { nextFrame_ = -1; }

private:
    double period_ = 1.0 / 60.0;
    double minimum_ = 0;
    double nextFrame_ = -1;  // earliest time the next frame may be presented after
};

// The refresh rate in Hz of the display that shows `sdlWindow` (an
// SDL_Window*), read from XRandR; 0 when it cannot be read.
double displayRefreshRate(void* sdlWindow);
