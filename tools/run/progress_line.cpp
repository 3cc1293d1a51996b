/*
 * Redraws one terminal line in place through a leading carriage return, with the average speed
 * since construction and the time left at that speed; a disabled object writes nothing.
 */
#include "tools/run/progress_line.h"

ProgressLine::ProgressLine(std::FILE* out, bool enabled, int total)
    : out_(out), enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

void ProgressLine::Update(int done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // last_draw_ starts equal to start_, so a run under 100 ms shows only the line from Finish,
    // which skips this check.
    if (now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    Draw(done);
}

void ProgressLine::Finish(int done) {
    if (!enabled_) return;
    Draw(done);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ProgressLine::Draw(int done) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fps = seconds > 0 ? done / seconds : 0;
    const int percent = total_ > 0 ? static_cast<int>(100.0 * done / total_) : 100;
    // Adding 0.5 rounds to the nearest second: 60 frames left at 8 fps is 7.5 s, shown as 0:08.
    const long left = fps > 0 ? static_cast<long>((total_ - done) / fps + 0.5) : 0;
    std::fprintf(out_, "\rframe %d/%d (%d%%)  %.1f fps  ETA %ld:%02ld  ", done, total_, percent, fps, left / 60,
                 left % 60);
    std::fflush(out_);
    drawn_ = true;
}
