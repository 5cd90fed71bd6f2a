/*
 * Turns signals into a flag that the program polls; the handler does nothing else, because very
 * little is allowed inside a signal handler.
 */
#include "platform/win32/termination_signals.h"

#include <SDL.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t requested = 0;
bool installed = false;

void noteSignal(int) { requested = 1; }

}  // namespace

void catchTerminationSignals() {
    if (installed) return;
    installed = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool terminationRequested() { return requested != 0; }
