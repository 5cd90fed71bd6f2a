// Paces presented frames to the display's refresh when Present does not.
//
// Some drivers (a software rasteriser, a virtual X server) return from the
// swap at once even with vsync asked for, and the loop would then render as
// fast as the processor allows. After each Present the framework asks the
// pacer how long to wait: when the swap itself waited for the display (it
// took a good part of a refresh) nothing; when the loop is behind nothing
// either; otherwise until one refresh after the previous frame. Frames are
// then spaced at least one refresh apart, and no frame waits more than one.
//
// The pacer only computes; the caller owns the clock and the sleep.
#pragma once

class FramePacer {
public:
    // One refresh in seconds; a rate of 0 or less (unknown) counts as 60 Hz.
    void setRefreshRate(double hertz);
    double refreshPeriod() const { return period_; }

    // Called right after Present returned at `now` (seconds, monotonic),
    // having taken `presentSeconds`. Returns the seconds to wait.
    double waitAfterPresent(double now, double presentSeconds);

    // Forgets the previous frame, as after a pause or a change of settings.
    void restart() { nextFrame_ = -1; }

private:
    double period_ = 1.0 / 60.0;
    double nextFrame_ = -1;  // earliest time the next frame may be presented after
};

// The refresh rate in Hz of the display that shows `sdlWindow` (an
// SDL_Window*), read from XRandR; 0 when it cannot be read.
double displayRefreshRate(void* sdlWindow);
