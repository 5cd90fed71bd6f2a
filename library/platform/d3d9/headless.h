// A device without a window: an EGL context (Mesa's surfaceless platform) and
// an off-screen back buffer of the given size. Tests, benchmarks and the
// command-line tools use it; it is the same device code as the windowed one.
#pragma once

#include <string>

#include "d3d9device.h"

namespace ondivex {

// Creates the device; on failure *device is null, the result says why and
// `reason` (when given) holds a sentence for the user.
HRESULT createHeadlessDevice(UINT width, UINT height, IDirect3DDevice9** device,
                             std::string* reason = nullptr);

// The largest texture side the driver offers, asked of a context without a
// window that is made and destroyed at once, so that a program can refuse a
// size before it opens a window; 0 when no context can be made. Unlike the
// headless device it leaves the driver's shader cache on.
unsigned driverMaxTextureSize();

}  // namespace ondivex
