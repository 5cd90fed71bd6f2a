// Watches the X display, and the window the framework draws into, on an X
// connection and a thread of their own: the program hears of both even while
// its own thread is busy or waits inside the driver. Internal to
// platform/dxut.
//
// - The window destroyed (by its owner, typically a screensaver daemon):
//   windowWatchSaysGone() becomes true and the framework's loop ends as when
//   the window is closed, with exit code 0. Should the loop not end within a
//   second, the process ends with code 0 from the watch's thread.
// - The display connection lost (the X server ended): nothing can be shown
//   or released on it any more, so the process ends at once from the watch's
//   thread with a message on standard error and DXUT_EXIT_NO_WINDOW.
// - Xlib's connections (SDL's, and those the framework opens itself) report
//   a lost display through catchLostDisplay's handler in the same way,
//   instead of Xlib's own message and exit code 1.
#pragma once

// Makes a lost connection of any Xlib display end the process as above; a
// write to it that raises SIGPIPE then fails instead of ending the process
// first (a closed standard output or error still ends it by SIGPIPE).
// Process-wide; called before the first display is opened and again after
// SDL's video has started, whose start may set a handler of its own.
void catchLostDisplay();

// windowId: the X window to watch for its destruction, or 0 to watch the
// display only (the framework's own window, the root window).
void startWindowWatch(unsigned long windowId);
void stopWindowWatch();
bool windowWatchSaysGone();
