/*
 * Draws a progress line over itself, so each redraw starts with a carriage return. Update draws
 * when enough time has passed, and Finish draws unconditionally and ends the line. Speed is the
 * average since construction.
 */
#include "tools/run/progress_line.h"

#include <utility>

ProgressLine::ProgressLine(std::FILE* out, bool enabled, long long total, std::string label)
    : out_(out),
      enabled_(enabled),
      total_(total),
      label_(std::move(label)),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

void ProgressLine::Update(long long done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // last_draw_ starts equal to start_, so a run shorter than this draws nothing until Finish.
    if (now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    Draw(done);
}

void ProgressLine::Finish(long long done) {
    if (!enabled_) return;
    Draw(done);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ProgressLine::Draw(long long done) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fps = seconds > 0 ? done / seconds : 0;
    const char* sep = label_.empty() ? "" : ": ";
    if (total_ <= 0) {
        std::fprintf(out_, "\r%s%sframe %lld  %.1f fps  ", label_.c_str(), sep, done, fps);
    } else {
        // A container's count is a guess: past it, the line says so rather than lie.
        const long long total = done > total_ ? done : total_;
        const int percent = static_cast<int>(100.0 * done / total);
        // The 0.5 rounds to the nearest second: 1900 frames left at 20 fps is 95 seconds, shown as
        // 1:35.
        const long left = fps > 0 ? static_cast<long>((total - done) / fps + 0.5) : 0;
        std::fprintf(out_, "\r%s%sframe %lld/%lld (%d%%)  %.1f fps  ETA %ld:%02ld  ", label_.c_str(), sep, done, total,
                     percent, fps, left / 60, left % 60);
    }
    std::fflush(out_);
}
