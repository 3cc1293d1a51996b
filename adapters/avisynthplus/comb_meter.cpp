#include "adapters/avisynthplus/comb_meter.h"

#include "adapters/avisynthplus/cleanups_here.h"
#include "adapters/avisynthplus/locked_log_append.h"
#include "filter/frame_request.h"

namespace {

bool IsPlanarYuv8(const VideoInfo& vi) {
    return vi.IsPlanar() && (vi.IsYUV() || vi.IsYUVA()) && vi.BitsPerComponent() == 8;
}

}  // namespace

CombMeter::CombMeter(PClip clip, const char* log_path, int threshold, int selector, IScriptEnvironment* env)
    : GenericVideoFilter(clip), core(log_path, threshold, selector),
      layout(vi.IsYUY2() ? LumaLayout::kYuy2 : LumaLayout::kPlanar) {
    if (const char* refusal = CombMeterCore::RefuseClipOfEitherLayout(vi.IsYUY2() || IsPlanarYuv8(vi), vi.num_frames))
        env->ThrowError(refusal);
    vi.num_frames -= 1;
}

PVideoFrame __stdcall CombMeter::GetFrame(int n, IScriptEnvironment* env) {
    // A planar frame's luma is its PLANAR_Y plane; a YUY2 frame has one plane.
    const int plane = layout == LumaLayout::kPlanar ? PLANAR_Y : DEFAULT_PLANE;
    return WithCleanupsHere([&] {
        return RequestFrame(
            core, n, [&](int i) { return child->GetFrame(i, env); },
            [&](const PVideoFrame& frame) {
                return FrameView{frame->GetReadPtr(plane), frame->GetPitch(plane), frame->GetRowSize(plane),
                                 frame->GetHeight(plane), layout};
            },
            [&](const char* refusal) { env->ThrowError(refusal); }, LockedLogAppend(core));
    });
}

int __stdcall CombMeter::SetCacheHints(int cachehints, int) {
    // Requests run on the host's threads at once: the filter's state is
    // read only, and the log lines are appended under a lock.
    return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
}
