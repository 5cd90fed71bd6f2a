// SIGTERM, SIGINT and SIGHUP as a request to end: the framework's loop ends
// as it does when the window is closed, so a program stopped by a signal (a
// screensaver daemon's SIGTERM, Ctrl+C in a terminal, a closed terminal)
// still runs lost and destroyed and releases its device. A message box that
// is up when the signal arrives closes (messagebox.h), and long work that
// polls terminationRequested stops.
//
// The process then ends by the signal itself, as a program that never
// caught it would: once it has cleaned up, its exit (return from main or
// exit()) takes the signal's default action instead, so a parent's
// waitpid sees WIFSIGNALED with that signal (a screensaver daemon logs such
// a hack as ended normally). Should the clean-up not be done within
// kTerminationDeadline of the signal (the main thread may be inside a long
// shader compile of the driver, which nothing can interrupt), a thread of
// its own takes the default action then, without waiting any longer.
#pragma once

// Seconds from the signal until its default action is taken regardless.
constexpr double kTerminationDeadline = 0.8;

// Installs the handlers (once; later calls do nothing) for the signals that
// are not ignored (an ignored one stays ignored), keeps SDL from installing
// its own and arranges for the exit to end by the signal.
void catchTerminationSignals();
// True once one of the signals has arrived.
bool terminationRequested();
// The first signal that arrived, 0 before any.
int terminationSignal();
