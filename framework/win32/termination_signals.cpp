#include "framework/win32/termination_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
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

// The process's resident memory in bytes, 0 when it cannot be read.
uint64_t residentBytes() {
    char text[64] = {};
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    unsigned long long pages = 0, resident = 0;
    if (n <= 0 || std::sscanf(text, "%llu %llu", &pages, &resident) != 2) return 0;
    return (uint64_t)resident * (uint64_t)sysconf(_SC_PAGESIZE);
}

void waitForDeadline() {
    while (sem_wait(&arrived) != 0 && errno == EINTR) {
    }
    // The memory may still grow (a build that allocates its textures): the
    // deadline follows it.
    using clock = std::chrono::steady_clock;
    const clock::time_point signalled = clock::now();
    while (std::chrono::duration<double>(clock::now() - signalled).count() <
           terminationDeadline(residentBytes()))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

double terminationDeadline(uint64_t residentBytes) {
    const double gib = (double)residentBytes / (double)(uint64_t(1) << 30);
    return std::clamp(kTerminationDeadline - kReleaseSecondsPerGiB * gib,
                      kShortestTerminationDeadline, kTerminationDeadline);
}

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
