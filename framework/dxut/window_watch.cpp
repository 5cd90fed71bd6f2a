#include "framework/dxut/window_watch.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "framework/dxut/dxut.h"

namespace {

struct Watch {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> gone{false};
};

// Never destroyed: a process that ends with exit() while the watch runs must
// not destroy a running thread.
Watch& watch = *new Watch;

// Nothing can be shown or released on a display that is gone: the message,
// then the exit code at once. The watch's thread and Xlib's handler on the
// main thread may both get here: the message is written once, and the
// second waits until it has been (else its exit could come first). It is
// written past stdio, whose lock the other thread may hold.
[[noreturn]] void displayLost() {
    static std::once_flag told;
    std::call_once(told, [] {
        static const char message[] = "The connection to the X display was lost; the program ends.\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
    });
    _exit(DXUT_EXIT_NO_WINDOW);
}

int xlibLostDisplay(Display*) { displayLost(); }

void run(xcb_connection_t* connection, xcb_window_t window) {
    using clock = std::chrono::steady_clock;
    clock::time_point goneAt{};
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!watch.stop) {
        poll(&descriptor, 1, 50);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY && window &&
                destroyed->window == window && !watch.gone) {
                watch.gone = true;
                goneAt = clock::now();
            }
            free(event);
        }
        if (xcb_connection_has_error(connection)) displayLost();
        // The loop had its second to end by itself.
        if (watch.gone && !watch.stop && clock::now() - goneAt > std::chrono::seconds(1)) {
            std::fflush(nullptr);
            _exit(DXUT_EXIT_OK);
        }
    }
    xcb_disconnect(connection);
}

// SIGPIPE: a write to a pipe or socket whose reader is gone. A write to the
// display's socket must fail instead, so that the lost display's handler
// ends the program with its message; the default action would end it first,
// from whichever thread wrote. Standard output or error closed by its reader
// (`ondivex -trace | head`) still ends the program by SIGPIPE, as it would
// any program.
void brokenPipe(int) {
    const int savedErrno = errno;
    pollfd outputs[] = {{STDOUT_FILENO, POLLOUT, 0}, {STDERR_FILENO, POLLOUT, 0}};
    poll(outputs, 2, 0);
    if ((outputs[0].revents | outputs[1].revents) & POLLERR) {
        // Delivered with the default action once this handler returns.
        signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
    }
    errno = savedErrno;
}

}  // namespace

void catchLostDisplay() {
    struct sigaction action = {};
    action.sa_handler = brokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
    XSetIOErrorHandler(xlibLostDisplay);
}

void startWindowWatch(unsigned long windowId) {
    if (watch.thread.joinable()) return;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;  // the framework's own connection reports a missing display
    }
    const xcb_window_t window = (xcb_window_t)windowId;
    if (window) {
        // Any number of clients may follow a window's structure; the
        // owner's own selection is not touched.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    watch.stop = false;
    watch.gone = false;
    watch.thread = std::thread(run, connection, window);
}

void stopWindowWatch() {
    if (!watch.thread.joinable()) return;
    watch.stop = true;
    watch.thread.join();
}

bool windowWatchSaysGone() { return watch.gone; }
