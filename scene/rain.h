// Rain: in which frames a drop falls, and where.
//
// A drop falls in the first frame after rain is switched on while the
// countdown is 0, and from then on every rainInterval + 1 frames. Switching
// rain off and on keeps the countdown. Positions come from a generator of
// our own, drawn only by the rain, so every run from the same first state
// sees the same drops.
#pragma once

#include <cstdint>

// A 15-bit linear-congruential generator: state = state * 214013 + 2531011,
// value = bits 16..30 of the state, 0 to 32767; the first state is 1
// unless seeded.
class RainPositions {
public:
    static constexpr std::uint32_t kFirstState = 1;

    // Starts the sequence again from `state`.
    void seed(std::uint32_t state) { state_ = state; }
    int next();

private:
    std::uint32_t state_ = kFirstState;
};

struct Rain {
    bool rainEnabled = false;
    int rainInterval = 10;  // 1 to 100
    int rainCountdown = 0;  // frames to wait before the next drop
    RainPositions positions;

    // One frame of rain: true, with the drop's position as fractions of the
    // window from its top-left corner (0 to 1), when a drop falls now.
    bool dropThisFrame(float* x, float* y);
};
