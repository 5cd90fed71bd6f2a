/*
 * Running time is the clock minus a movable zero point: stopping freezes the first, starting again
 * moves the second past the pause.
 */
#include "framework/dxut/dxut_timer.h"

#include <chrono>

CDXUTTimer::CDXUTTimer() { Reset(); }

double CDXUTTimer::GetAbsoluteTime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void CDXUTTimer::Reset() {
    base_ = now();
    stoppedAt_ = base_;
    lastElapsed_ = 0;
}

void CDXUTTimer::Start() {
    if (!stopped_) return;
    // Stopped at 10 and started at 15, a base of 2 becomes 7, so GetTime still reads 8.
    base_ += now() - stoppedAt_;
    stopped_ = false;
}

void CDXUTTimer::Stop() {
    if (stopped_) return;
    stoppedAt_ = now();
    stopped_ = true;
}

void CDXUTTimer::Advance(double seconds) {
    if (stopped_) base_ -= seconds;
}

double CDXUTTimer::GetTime() const { return (stopped_ ? stoppedAt_ : now()) - base_; }

double CDXUTTimer::GetElapsedTime() {
    const double time = GetTime();
    const double elapsed = time - lastElapsed_;
    lastElapsed_ = time;
    return elapsed < 0 ? 0 : elapsed;
}
