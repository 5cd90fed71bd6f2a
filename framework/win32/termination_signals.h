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
// a hack as ended normally). Should the clean-up not be done within the
// deadline (the main thread may be inside a long shader compile of the
// driver, or a large texture allocation, which nothing can interrupt), a
// thread of its own takes the default action then, without waiting any
// longer. The deadline leaves time for the system to release the process's
// memory after it ends, which takes an eighth of a second per GiB or, on a
// loaded machine, a quarter: the larger the process, the earlier the
// deadline. Beyond some 3 GiB (grids of 8192 cells a side on a software
// rasteriser) the release alone can take longer than a second.
#pragma once

#include <cstdint>

// Seconds from the signal until its default action is taken regardless, at
// most and at least, and the share of a second the end takes per GiB the
// process holds.
constexpr double kTerminationDeadline = 0.8;
constexpr double kShortestTerminationDeadline = 0.2;
constexpr double kReleaseSecondsPerGiB = 0.25;

// The deadline for a process holding `residentBytes` in memory.
double terminationDeadline(uint64_t residentBytes);

// Installs the handlers (once; later calls do nothing) for the signals that
// are not ignored (an ignored one stays ignored), keeps SDL from installing
// its own and arranges for the exit to end by the signal.
void catchTerminationSignals();
// True once one of the signals has arrived.
bool terminationRequested();
// The first signal that arrived, 0 before any.
int terminationSignal();
