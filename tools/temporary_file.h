// The temporary file an output is written to before it is renamed over its
// target: made beside the target under a unique name (mkstemp), and removed
// when a signal that ends the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT, or
// SIGXFSZ from a file-size limit) arrives while it exists; the signal then
// takes its course as before. A signal the program ignores stays ignored.
//
// One at a time per process: the handlers hold a single name.
#pragma once

#include <string>

class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it was renamed (renamed()).
    ~TemporaryFile();

    // Creates `path` (whose name ends in six X's, replaced) for writing;
    // returns its descriptor, or -1 with errno set.
    int create(const std::string& path);
    const std::string& name() const { return name_; }
    // The file has been renamed: its name is no longer removed.
    void renamed();

private:
    void disarm();

    std::string name_;
    bool armed_ = false;
};
