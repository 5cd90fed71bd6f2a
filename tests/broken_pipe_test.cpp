// A write to a socket whose peer is gone (a display that ended) fails, so
// that the lost display's handler can end the program with its message; a
// standard output or error whose reader is gone still ends the process by
// SIGPIPE. Each case runs in a child process: the handler is process-wide
// and the second kind ends the child.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "framework/dxut/window_watch.h"

namespace {

// The child's end: 0 when its write failed with EPIPE, 1 when it succeeded
// or failed otherwise, or the signal that ended it (as 128 + signal).
int writeToClosedReader(int outputFd) {
    const pid_t child = fork();
    if (child == 0) {
        int ends[2];
        if (outputFd < 0) {
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) _exit(2);
        } else {
            if (pipe(ends) != 0) _exit(2);
            std::swap(ends[0], ends[1]);  // ends[0] writes, ends[1] reads
            dup2(ends[0], outputFd);
            ends[0] = outputFd;
        }
        close(ends[1]);
        catchLostDisplay();
        const ssize_t written = write(ends[0], "x", 1);
        _exit(written < 0 && errno == EPIPE ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace

TEST(BrokenPipe, ADisplaysSocketFailsAndAClosedOutputEndsByTheSignal) {
    struct Case {
        const char* what;
        int outputFd;  // -1: a socket of its own, as the display's
        int expected;
    } cases[] = {
        {"a socket whose peer is gone", -1, 0},
        {"standard output without a reader", STDOUT_FILENO, 128 + SIGPIPE},
        {"standard error without a reader", STDERR_FILENO, 128 + SIGPIPE},
    };
    for (const Case& c : cases) EXPECT_EQ(writeToClosedReader(c.outputFd), c.expected) << c.what;
}
