// Output files that are replaced whole or not at all.
//
// `checkOutputFile` says, before any work is done, whether a file could be
// written: its folder exists and is writable, it is not a folder, and if it
// exists the user may write it and may replace it (in a sticky folder only
// the file's owner, the folder's owner or root may). `replaceFile` writes
// the bytes to a fresh temporary file beside the target (temporary_file.h:
// a unique name, removed when a signal ends the program during the write),
// flushes and syncs it, and renames it over the target, so an interrupted
// run never leaves a half-written file and never touches another file of a
// similar name. A symbolic link is followed: its target is replaced and the
// link stays. Another user's link is not followed where it could turn the
// user's output onto a file the link's owner does not own: in a sticky
// folder unless the folder is the link owner's (the kernel's rule), and
// elsewhere unless root owns the link or it points to its owner's file. A
// file that is replaced keeps its permissions, and its owner and group where
// the process may set them; a new one gets the usual permissions of a new
// file (0666 less the umask).
//
// Both return false with a sentence that names the path the caller gave.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "temporary_file.h"

struct FilePiece {
    const void* data;
    size_t size;
};

bool checkOutputFile(const std::string& path, std::string* error);

// Writes the pieces one after the other as the new contents of `path`.
bool replaceFile(const std::string& path, std::initializer_list<FilePiece> pieces,
                 std::string* error);

// The same for contents written piece by piece over a long time: `begin`
// makes the temporary file, `append` adds to it, `commit` renames it over
// the target. A replacement that is not committed (a failure, the object's
// end, or a signal that ends the program while it is open: see
// temporary_file.h) removes its temporary file and leaves the target as it
// was.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { abandon(); }

    bool begin(const std::string& path, std::string* error);
    bool append(const void* data, size_t size, std::string* error);
    bool commit(std::string* error);
    void abandon();
    bool open() const { return fd_ >= 0; }

private:
    std::string path_, target_;
    TemporaryFile temporary_;
    int fd_ = -1;
};
