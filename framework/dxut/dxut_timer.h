// A stopwatch over the system's monotonic high-resolution clock.
//
// GetAbsoluteTime is the clock itself in seconds; GetTime is the time the
// timer has been running since Reset, without the stretches it was stopped;
// GetElapsedTime is the running time since the previous GetElapsedTime call.
// The framework keeps one for the process (DXUTGetGlobalTimer) and drives its
// frame time with it; Pause stops it.
#pragma once

#include <cstdint>

class CDXUTTimer {
public:
    CDXUTTimer();
    void Reset();
    void Start();
    void Stop();
    // Moves a stopped timer's time on by `seconds` (one frame while paused).
    void Advance(double seconds);
    double GetAbsoluteTime() const;
    double GetTime() const;
    double GetElapsedTime();
    bool IsStopped() const { return stopped_; }

private:
    double now() const { return GetAbsoluteTime(); }

    double base_ = 0;          // absolute time at which GetTime was 0
    double stoppedAt_ = 0;     // absolute time of Stop while stopped
    double lastElapsed_ = 0;   // GetTime at the previous GetElapsedTime
    bool stopped_ = false;
};
