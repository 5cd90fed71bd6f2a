#include "temporary_file.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ};

// The names the handlers remove: a slot's name is written before the slot
// is marked in use, and the mark cleared before the name may change.
char names[kMaxTemporaryFiles][PATH_MAX];
volatile std::sig_atomic_t inUse[kMaxTemporaryFiles];

// Removes every temporary file, then takes the signal's default action:
// raised again while this handler blocks it, it ends the program on return.
void removeAndEnd(int signal) {
    const int savedErrno = errno;
    for (int i = 0; i < kMaxTemporaryFiles; ++i)
        if (inUse[i]) unlink(names[i]);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    errno = savedErrno;
}

// Installs the handler for each signal that is neither ignored (nohup and
// the like keep it so) nor handled by it already.
void installHandlers() {
    struct sigaction action = {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) {
        struct sigaction before;
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN ||
            before.sa_handler == removeAndEnd)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

// The signals blocked on this thread while a slot changes hands.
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

int TemporaryFile::create(const std::string& path) {
    remove();
    SignalsBlocked blocked;
    int slot = 0;
    while (slot < kMaxTemporaryFiles && inUse[slot]) ++slot;
    if (slot == kMaxTemporaryFiles || path.size() >= sizeof names[0]) {
        errno = slot == kMaxTemporaryFiles ? EMFILE : ENAMETOOLONG;
        return -1;
    }
    installHandlers();
    std::string name = path;
    const int fd = mkstemp(&name[0]);
    if (fd < 0) return -1;
    std::memcpy(names[slot], name.c_str(), name.size() + 1);
    inUse[slot] = 1;
    name_ = name;
    slot_ = slot;
    return fd;
}

void TemporaryFile::renamed() {
    if (slot_ < 0) return;
    SignalsBlocked blocked;
    inUse[slot_] = 0;
    slot_ = -1;
}

void TemporaryFile::remove() {
    if (slot_ < 0) return;
    SignalsBlocked blocked;
    unlink(name_.c_str());
    inUse[slot_] = 0;
    slot_ = -1;
}
