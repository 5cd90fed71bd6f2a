#include "framework/win32/termination_signals.h"

#include <SDL.h>
#include <semaphore.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t received = 0;  // the first signal, 0 before any
sem_t arrived;  // posted by the handler: the deadline starts
bool installed = false;

void noteSignal(int signal) {
    if (received) return;
    received = signal;
    sem_post(&arrived);  // async-signal-safe
}

// The signal's default action: the process ends by it. Callable from any
// thread; the default action of these signals ends every thread.
[[noreturn]] void takeDefaultAction(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the signal ends the process
}

void waitForDeadline() {
    while (sem_wait(&arrived) != 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kTerminationDeadline));
    // No flush: the main thread may hold a stream's lock.
    takeDefaultAction(received);
}

// Registered with atexit: a process that was asked to end by a signal ends
// by it once it has cleaned up and exits.
void endBySignalAtExit() {
    if (!received) return;
    std::fflush(nullptr);  // exit() would flush only after its handlers
    takeDefaultAction(received);
}

}  // namespace

void catchTerminationSignals() {
    if (installed) return;
    installed = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sem_init(&arrived, 0, 0);
    // The deadline's thread waits from the start: none can be started from
    // a signal handler. It never ends, so it is detached.
    std::thread(waitForDeadline).detach();
    std::atexit(endBySignalAtExit);
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    // A signal ignored at start (nohup, a parent's choice) stays ignored, as
    // in programs that never catch it.
    for (int signal : kSignals) {
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

bool terminationRequested() { return received != 0; }

int terminationSignal() { return received; }
