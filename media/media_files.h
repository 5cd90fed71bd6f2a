// Finding the program's media files (effects, images) on disk.
//
// Paths are wide strings; a folder argument is a prefix that carries its own
// trailing separator ("shader/").
#pragma once

#include "platform/d3d9/d3d9types.h"

// S_OK when `path` is not empty and opens for reading. Otherwise shows the
// box "Critical Error: File '<nameToShow>' not found." (caption "Critical
// Error") and returns E_FAIL once it is closed.
HRESULT checkFileExists(const wchar_t* path, const wchar_t* nameToShow);

// The first of folder + name, "./" + name and "../" + name that opens for
// reading, or "" when none does. The result is always a new array, never null,
// large enough for the longest candidate; the caller frees it with delete[].
wchar_t* findMediaFile(const wchar_t* name, const wchar_t* folder);

// True when `path` names a readable file (not a folder).
bool fileOpensForReading(const wchar_t* path);
