#include "temporary_file.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler removes; read only while `armed` is set.
char armedName[PATH_MAX];
volatile std::sig_atomic_t armed = 0;
struct sigaction before[kSignalCount];
bool installed[kSignalCount];

int indexOf(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) return i;
    return -1;
}

// Removes the file, puts back what the signal did before and raises it
// again: blocked while this handler runs, it is delivered on return.
void removeAndRaise(int signal) {
    const int savedErrno = errno;
    if (armed) unlink(armedName);
    armed = 0;
    const int i = indexOf(signal);
    if (i >= 0) sigaction(signal, &before[i], nullptr);
    raise(signal);
    errno = savedErrno;
}

void installHandlers() {
    struct sigaction action = {};
    action.sa_handler = removeAndRaise;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < kSignalCount; ++i) {
        installed[i] = false;
        if (sigaction(kSignals[i], nullptr, &before[i]) != 0) continue;
        if (before[i].sa_handler == SIG_IGN) continue;  // nohup and the like
        installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void restoreHandlers() {
    for (int i = 0; i < kSignalCount; ++i)
        if (installed[i]) sigaction(kSignals[i], &before[i], nullptr), installed[i] = false;
}

// The signals blocked on this thread while the name changes hands.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kSignals) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

}  // namespace

TemporaryFile::~TemporaryFile() {
    if (!armed_) return;
    unlink(name_.c_str());
    disarm();
}

int TemporaryFile::create(const std::string& path) {
    if (armed_ || path.size() >= sizeof armedName) {
        errno = armed_ ? EBUSY : ENAMETOOLONG;
        return -1;
    }
    SignalsBlocked blocked;
    installHandlers();
    std::string name = path;
    const int fd = mkstemp(&name[0]);
    if (fd < 0) {
        const int failure = errno;
        restoreHandlers();
        errno = failure;
        return -1;
    }
    std::memcpy(armedName, name.c_str(), name.size() + 1);
    armed = 1;
    name_ = name;
    armed_ = true;
    return fd;
}

void TemporaryFile::renamed() {
    if (armed_) disarm();
}

void TemporaryFile::disarm() {
    SignalsBlocked blocked;
    armed = 0;
    armed_ = false;
    restoreHandlers();
}
