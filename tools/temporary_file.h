// The temporary file an output is written to before it is renamed over its
// target: made beside the target under a unique name (mkstemp), and removed
// when a signal that ends the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT, or
// SIGXFSZ from a file-size limit) arrives while it exists; the program then
// ends by that signal, as it would have. A signal the program ignores stays
// ignored. The handlers are installed as temporary files are made and stay;
// up to kMaxTemporaryFiles may exist at once (a series written over a whole
// run beside the files written at its end).
#pragma once

#include <string>

constexpr int kMaxTemporaryFiles = 8;

class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it was renamed (renamed()).
    ~TemporaryFile() { remove(); }

    // Creates `path` (whose name ends in six X's, replaced) for writing;
    // returns its descriptor, or -1 with errno set.
    int create(const std::string& path);
    const std::string& name() const { return name_; }
    // The file has been renamed: its name is no longer removed.
    void renamed();
    // Removes the file now, if it exists.
    void remove();

private:
    std::string name_;
    int slot_ = -1;  // where the handlers find the name; -1: no file
};
