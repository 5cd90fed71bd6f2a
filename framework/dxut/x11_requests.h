// X requests whose errors are expected, run so that an error does not end the
// process (Xlib's default): requests on a window that may have gone, and
// shared memory the server may refuse. Internal to platform/dxut.
#pragma once

#include <X11/Xlib.h>

namespace x11_requests {
inline bool& errorSeen() {
    static bool seen = false;
    return seen;
}
inline int noteError(Display*, XErrorEvent*) {
    errorSeen() = true;
    return 0;
}
}  // namespace x11_requests

// Runs `requests` and waits until the server has answered them, with the X
// errors they cause noted instead. Returns whether none came.
template <class Requests>
bool runTolerantly(Display* display, Requests requests) {
    XSync(display, False);
    x11_requests::errorSeen() = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(x11_requests::noteError);
    requests();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !x11_requests::errorSeen();
}
