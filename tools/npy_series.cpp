/*
 * Streams equally sized frames into one .npy file behind a header written in advance. Because that
 * header already states the frame count, append() refuses a frame too many and finish() a frame
 * too few, each abandoning the replacement.
 */
#include "npy_series.h"

#include "npy_file.h"

bool NpySeriesWriter::begin(const std::string& path, int frames, int width, int height,
                            std::string* error) {
    path_ = path;
    frames_ = frames;
    written_ = 0;
    // append() takes this many bytes from a bare pointer, so each frame must hold width x height
    // floats.
    frameBytes_ = (size_t)width * (size_t)height * sizeof(float);
    const std::string prefix =
        float32NpyPrefix({(uint64_t)frames, (uint64_t)height, (uint64_t)width});
    return file_.begin(path, error) && file_.append(prefix.data(), prefix.size(), error);
}

bool NpySeriesWriter::append(const float* heights, std::string* error) {
    if (written_ >= frames_) {
        *error = path_ + ": more frames than the " + std::to_string(frames_) + " announced";
        file_.abandon();
        return false;
    }
    ++written_;
    return file_.append(heights, frameBytes_, error);
}

bool NpySeriesWriter::finish(std::string* error) {
    // Committing a short series would leave a header promising more data than the file holds.
    if (written_ != frames_) {
        *error = path_ + ": " + std::to_string(written_) + " frames of the " +
                 std::to_string(frames_) + " announced";
        file_.abandon();
        return false;
    }
    return file_.commit(error);
}
