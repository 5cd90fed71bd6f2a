// The -trace switch: one line on standard output for each change of the
// application state that a person can cause and for each device event, so
// that tests (and curious users) can follow the program.
#pragma once

void enableTrace(bool on);
bool traceEnabled();
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
