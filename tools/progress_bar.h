// A progress line for long runs, on standard error when it is a terminal:
// nothing for the first two seconds (short runs stay silent) and nothing at
// all when standard error goes to a file or a pipe. It is redrawn at most
// five times a second and cleared when the run ends or before other output.
#pragma once

#include <cstdio>

class ProgressBar {
public:
    // `total` steps; `terminal`: whether `out` is a terminal (isatty).
    ProgressBar(long total, std::FILE* out, bool terminal);
    ~ProgressBar() { clear(); }

    // After `done` steps, `elapsed` seconds into the run.
    void update(long done, double elapsed);
    // Removes the line, so that other text starts on a clean line.
    void clear();

    static constexpr double kQuietSeconds = 2.0;

private:
    long total_;
    std::FILE* out_;
    bool terminal_;
    bool shown_ = false;
    double drawnAt_ = -1;
};
