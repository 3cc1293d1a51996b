#include "host/sources/cached_source.h"

#include "host/script_error.h"

PVideoFrame VANTRICE_CC_STDCALL CachedSource::GetFrame(int n, IScriptEnvironment* env) {
    if (vi_.num_frames <= 0) throw ScriptError("the clip has no frames");
    if (n < 0) n = 0;
    if (n >= vi_.num_frames) n = vi_.num_frames - 1;
    if (PVideoFrame hit = cache_.Find(n)) return hit;
    PVideoFrame frame = cache_.TakeReusable();
    if (!frame) frame = NewFrame();
    Decode(n, HostFrame::Of(frame), env);
    ++decodes_;
    cache_.Insert(n, frame);
    return frame;
}
