/*
 * Prints printf-style lines to standard output, each flushed at once, while a switch that starts
 * off is on.
 */
#include "app/trace.h"

#include <cstdarg>
#include <cstdio>

#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"

namespace {
bool enabled = false;
}

void enableTrace(bool on) { enabled = on; }
bool traceEnabled() { return enabled; }

void trace(const char* format, ...) {
    if (!enabled) return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

std::string oneLine(const std::wstring& text) {
    std::string line = utf8FromWide(text);
    // No multi-byte UTF-8 character contains a line feed's byte, so going byte by byte is enough.
    for (char& c : line)
        if (c == '\n') c = ' ';
    return line;
}
