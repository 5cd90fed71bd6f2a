/*
 * Counts frames down between drops; at 0 it reloads the count and scales two generator values to
 * fractions, 32767 becoming 1.
 */
#include "scene/rain.h"

int RainPositions::next() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
    state_ = state_ * 214013u + 2531011u;
    return (int)((state_ >> 16) & 0x7FFFu);
}

bool Rain::dropThisFrame(float* x, float* y) {
    if (!rainEnabled) return false;
    if (rainCountdown != 0) {
        --rainCountdown;
        return false;
    }
    rainCountdown = rainInterval;
    const float k = 1.0f / 32767.0f;
    const int first = positions.next();  // the vertical coordinate
    const int second = positions.next();
    *x = (float)second * k;
    *y = (float)first * k;
    return true;
}
