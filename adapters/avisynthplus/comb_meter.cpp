#include "adapters/avisynthplus/comb_meter.h"

#include "adapters/avisynthplus/cleanups_here.h"
#include "filter/frame_request.h"
#include "filter/locked_log_append.h"

namespace {

bool IsPlanarYuv8(const VideoInfo& vi) {
    return vi.IsPlanar() && (vi.IsYUV() || vi.IsYUVA()) && vi.BitsPerComponent() == 8;
}

// Frame n with the scores as its property, in log column order. The frame
// the input delivered may be shown elsewhere too (the host's cache holds
// it): the host makes a new frame over the same pixels, whose properties
// are ours to write, unless this reference is the only one.
void AttachScores(PVideoFrame& frame, const int (&scores)[10], IScriptEnvironment* env) {
    env->MakePropertyWritable(&frame);
    int64_t values[10];
    for (int c = 0; c < 10; ++c) values[c] = scores[c];
    env->propSetIntArray(env->getFramePropsRW(frame), kCombScoresProperty, values, 10);
}

}  // namespace

CombMeter::CombMeter(PClip clip, const char* log_path, int threshold, int selector, bool frame_properties,
                     IScriptEnvironment* env)
    : GenericVideoFilter(clip), core(log_path, threshold, selector),
      layout(vi.IsYUY2() ? LumaLayout::kYuy2 : LumaLayout::kPlanar), frame_properties(frame_properties) {
    if (const char* refusal = CombMeterCore::RefuseClipOfEitherLayout(vi.IsYUY2() || IsPlanarYuv8(vi), vi.num_frames))
        env->ThrowError(refusal);
    vi.num_frames -= 1;
}

PVideoFrame __stdcall CombMeter::GetFrame(int n, IScriptEnvironment* env) {
    // A planar frame's luma is its PLANAR_Y plane; a YUY2 frame has one plane.
    const int plane = layout == LumaLayout::kPlanar ? PLANAR_Y : DEFAULT_PLANE;
    return WithCleanupsHere([&] {
        const LockedLogAppend append(core);
        int scores[10];
        bool scored = false;
        PVideoFrame current = RequestFrame(
            core, n, [&](int i) { return child->GetFrame(i, env); },
            [&](const PVideoFrame& frame) {
                return FrameView{frame->GetReadPtr(plane), frame->GetPitch(plane), frame->GetRowSize(plane),
                                 frame->GetHeight(plane), layout};
            },
            [&](const char* refusal) { env->ThrowError(refusal); },
            [&](int frame_n, const int (&measured)[10]) {
                append(frame_n, measured);
                for (int c = 0; c < 10; ++c) scores[c] = measured[c];
                scored = true;
            });
        if (scored && frame_properties) AttachScores(current, scores, env);
        return current;
    });
}

int __stdcall CombMeter::SetCacheHints(int cachehints, int) {
    // Requests run on the host's threads at once: the filter's state is
    // read only, and the log lines are appended under a lock.
    return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
}
