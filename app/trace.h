// The -trace switch: one line on standard output for each change of the
// application state that a person can cause and for each device event, so
// that tests (and curious users) can follow the program.
#pragma once

#include <string>

void enableTrace(bool on);
bool traceEnabled();
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text for a trace line: UTF-8, with its line feeds as blanks.
std::string oneLine(const std::wstring& text);
