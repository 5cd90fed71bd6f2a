// SIGTERM and SIGINT as a request to end: the framework's loop ends as it
// does when the window is closed, so a program stopped by a signal (a
// screensaver daemon's SIGTERM, Ctrl+C in a terminal) still runs lost and
// destroyed and releases its device. A message box that is up when the
// signal arrives closes (messagebox.h), and long work that polls
// terminationRequested stops.
#pragma once

// Installs the handlers (once; later calls do nothing) and keeps SDL from
// installing its own.
void catchTerminationSignals();
// True once either signal has arrived.
bool terminationRequested();
