/*
 * Fits the shared comb meter to a host clip: the constructor vets the clip and shortens it, and
 * GetFrame hands RequestFrame the callables that fetch, describe and refuse frames.
 */
#include "adapters/avisynth_filter/comb_meter.h"

#include "filter/frame_request.h"

namespace {

FrameView Describe(const PVideoFrame& frame) {
    return {frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(), frame->GetHeight(), LumaLayout::kYuy2};
}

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
        [&](const char* refusal) { env->ThrowError(refusal); });
}
