#include "adapters/avisynth_filter/comb_meter.h"

#include "filter/frame_request.h"
#if VANTRICE_LOCKED_LOG_APPEND
#include "filter/locked_log_append.h"
#endif

namespace {

FrameView Describe(const PVideoFrame& frame) {
    return {frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(), frame->GetHeight(), LumaLayout::kYuy2};
}

#if VANTRICE_LOCKED_LOG_APPEND
// The 32-bit AviSynth+ runs the filters of an interface-2.5 plugin as
// several instances at once, all appending to the same log.
using LogAppend = LockedLogAppend;
#else
// The hosts of interface 1 ask for one frame at a time.
struct LogAppend {
    const CombMeterCore& core;
    void operator()(int n, const int (&scores)[10]) const { core.AppendLogLine(n, scores); }
};
#endif

}  // namespace

CombMeter::CombMeter(PClip clip, const char* log_path, int threshold, int selector, IScriptEnvironment* env)
    : GenericVideoFilter(clip), core(log_path, threshold, selector) {
    if (const char* refusal = CombMeterCore::RefuseClip(vi.IsYUY2(), vi.num_frames)) env->ThrowError(refusal);
    // The last input frame has no successor, so 100 input frames give output frames 0 to 98.
    vi.num_frames -= 1;
}

PVideoFrame VANTRICE_CC_STDCALL CombMeter::GetFrame(int n, IScriptEnvironment* env) {
    return RequestFrame(
        core, n, [&](int i) { return child->GetFrame(i, env); }, Describe,
        [&](const char* refusal) { env->ThrowError(refusal); }, LogAppend{core});
}
