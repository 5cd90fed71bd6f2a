// The help that F1 shows: every key and mouse button the program and its
// framework answer, one line each for the program's own, in the order the
// README lists them.
#pragma once

#include <string>
#include <vector>

// The heading above the lines.
extern const wchar_t kKeyHelpHeading[];
// The lines below it.
const std::vector<std::wstring>& keyHelpLines();
