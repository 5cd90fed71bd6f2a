// Finding the program's media files (effects, images) on disk. Nothing here
// shows a message (media_messages.h has the routines that do).
//
// Paths are wide strings; a folder argument is a prefix that carries its own
// trailing separator ("shader/").
#pragma once

#include <string>
#include <vector>

#include "media/media_owner.h"
#include "platform/d3d9/d3d9types.h"

namespace ondivex {

// The library's own data folder, the one its effects are installed in:
// from the folder of the file the library's code was loaded from, the
// relative path from the installed library folder to the installed data
// folder (so a moved installation still finds it), with a trailing "/";
// empty when the system does not say. In the build tree the shared library
// and its data folder lie as installed.
std::wstring libraryDataFolder();

// The folders the library's effects are looked for in: the folder named by
// ONDIVEX_DATA_DIR when it is set and not empty, the library's data folder
// and the one it was installed in at build time. Nothing relative to the
// program or the working directory.
// The folders the programs' media are looked for in, in this order: the folder named by
// the environment variable ONDIVEX_DATA_DIR when it is set and not empty,
// the executable's own folder and its parent (the build tree, whose folder
// links to the sources' media), the data folder beside the executable
// (<exe>/../share/ondivex, so that an installation moved to another prefix
// still finds its media), the installed data folder fixed at build time,
// and last the working directory (""). Each but the last ends in "/".
std::vector<std::wstring> mediaSearchFolders(MediaOwner owner = MediaOwner::program);
// Replaces the folders searched for both owners (tests: to make media
// missing on purpose); an empty list restores the standard ones.
void setMediaSearchFolders(const std::vector<std::wstring>& folders);

// The first of folder + name, "./" + name and "../" + name that opens for
// reading, tried against each folder of mediaSearchFolders in turn, or ""
// when none does. Paths found in the working directory stay relative. The
// result is always a new array, never null, large enough for the path; the
// caller frees it with delete[].
wchar_t* findMediaFile(const wchar_t* name, const wchar_t* folder,
                       MediaOwner owner = MediaOwner::program);

// The first folder of mediaSearchFolders + relativePath that opens for
// reading ("textures/pool.png" beside the executable, ..., in the working
// directory), or "" when none does.
std::wstring findMediaPath(const std::wstring& relativePath);

// The folder the program's media are read from when it does not run from
// where they lie: the first folder of mediaSearchFolders but the working
// directory that holds "shader/main.fx", else the executable's folder.
// Absolute, without a trailing "/".
std::wstring programMediaFolder();

// True when `path` names a readable regular file (not a folder, FIFO or
// device).
bool fileOpensForReading(const wchar_t* path);

}  // namespace ondivex
