/*
 * Redraws one terminal line in place: update() returns to the start of the line and overwrites it,
 * clear() erases it, and shown_ links the two, so clear() writes nothing unless a bar is on
 * screen.
 */
#include "progress_bar.h"

#include <string>

namespace {

constexpr int kBarWidth = 30;
constexpr double kRedrawSeconds = 0.2;

}  // namespace

ProgressBar::ProgressBar(long total, std::FILE* out, bool terminal)
    : total_(total), out_(out), terminal_(terminal) {}

void ProgressBar::update(long done, double elapsed) {
    if (!terminal_ || total_ <= 0 || elapsed < kQuietSeconds) return;
    if (shown_ && elapsed - drawnAt_ < kRedrawSeconds) return;
    drawnAt_ = elapsed;
    const double share = (double)done / (double)total_;
    const int filled = (int)(share * kBarWidth);
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '-');
    // The remaining steps are taken to cost the average so far: 25 of 100 steps in 5 s leave 5 *
    // 75 / 25 = 15 s.
    const double left = done > 0 ? elapsed * (double)(total_ - done) / (double)done : 0;
    std::fprintf(out_, "\rondivex-sim: [%s] %3d%%, step %ld of %ld, %.0f s left\033[K", bar.c_str(),
                 (int)(100 * share), done, total_, left);
    std::fflush(out_);
    shown_ = true;
}

void ProgressBar::clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    shown_ = false;
}
