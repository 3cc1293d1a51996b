#include "host/sources/cached_source.h"

#include <system_error>

#include "host/script_error.h"
#include "host/sources/read_ahead.h"

CachedSource::CachedSource() = default;
CachedSource::~CachedSource() = default;

void CachedSource::StopReadAhead() {
    read_ahead_.reset();
}

int CachedSource::Decodes() const {
    return decodes_ + (read_ahead_ ? read_ahead_->Decodes() : 0);
}

PVideoFrame CachedSource::EmptyFrame() {
    if (read_ahead_)
        if (PVideoFrame spare = read_ahead_->TakeSpare()) return spare;
    if (PVideoFrame reused = cache_.TakeReusable()) return reused;
    return NewFrame();
}

// Keeps the frames after n queued, so that the worker is busy while the
// caller works on n.
void CachedSource::QueueAfter(int n) {
    int next = read_ahead_->Next();
    if (next < 0) next = n + 1;
    while (next < vi_.num_frames && !read_ahead_->Full()) read_ahead_->Queue(next++, EmptyFrame());
}

PVideoFrame VANTRICE_CC_STDCALL CachedSource::GetFrame(int n, IScriptEnvironment* env) {
    if (vi_.num_frames <= 0) throw ScriptError("the clip has no frames");
    if (n < 0) n = 0;
    if (n >= vi_.num_frames) n = vi_.num_frames - 1;
    if (PVideoFrame hit = cache_.Find(n)) return hit;
    if (read_ahead_on_ && !read_ahead_ && !read_ahead_failed_) {
        try {
            read_ahead_ = std::make_unique<ReadAhead>(
                [this](int k, HostFrame& frame) { Decode(k, frame, nullptr); }, kReadAheadFrames);
        } catch (const std::system_error&) {
            read_ahead_failed_ = true;  // the frames come all the same, one at a time
        }
    }
    PVideoFrame frame;
    if (read_ahead_ && read_ahead_->Holds(n)) {
        frame = read_ahead_->Take(n);
    } else {
        // A jump: what was read ahead is of no use, and the worker must be
        // idle before Decode runs here.
        if (read_ahead_) read_ahead_->Clear();
        frame = EmptyFrame();
        Decode(n, HostFrame::Of(frame), env);
        ++decodes_;
    }
    Finish(n, HostFrame::Of(frame));
    cache_.Insert(n, frame);
    if (read_ahead_) QueueAfter(n);
    return frame;
}
