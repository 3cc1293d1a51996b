/*
 * Serves each output frame in two steps: the first activation requests input frames n and n+1, and
 * the one with all frames ready scores them, copies frame n, attaches the scores and logs them.
 * Requests share one instance, whose core is const, so only the log append takes a lock.
 */
#include "adapters/vapoursynth/comb_scores_filter.h"

#include <utility>

namespace {

// Plane 0 holds the luma of every format the filter takes (YUV, GRAY).
FrameView LumaView(const VSFrame* frame, const VSAPI* api) {
    return {api->getReadPtr(frame, 0), static_cast<int>(api->getStride(frame, 0)), api->getFrameWidth(frame, 0),
            api->getFrameHeight(frame, 0), LumaLayout::kPlanar};
}

}  // namespace

// The core must point into the member's text, hence this->log_path: the parameter of the same name
// has already been moved from.
CombScoresFilter::CombScoresFilter(VSNode* node, std::string log_path, int threshold, int selector)
    : node(node), log_path(std::move(log_path)), core(this->log_path.c_str(), threshold, selector) {}

const VSFrame* VS_CC CombScoresFilter::GetFrame(int n, int activation_reason, void* instance_data, void**,
                                                VSFrameContext* frame_ctx, VSCore* core, const VSAPI* api) {
    auto* self = static_cast<CombScoresFilter*>(instance_data);
    if (activation_reason == arInitial) {
        api->requestFrameFilter(n, self->node, frame_ctx);
        // Frame n + 1 exists for every valid n, because CreateCombScores announces one frame fewer
        // than the input has.
        api->requestFrameFilter(n + 1, self->node, frame_ctx);
        return nullptr;
    }
    if (activation_reason != arAllFramesReady) return nullptr;

    const VSFrame* current = api->getFrameFilter(n, self->node, frame_ctx);
    const VSFrame* next = api->getFrameFilter(n + 1, self->node, frame_ctx);
    int scores[10];
    const bool scored = self->core.Score(LumaView(current, api), LumaView(next, api), scores);
    // Each fetched frame must be freed once on every path: next here, current in the refusal
    // branch or after the copy.
    api->freeFrame(next);
    if (!scored) {
        api->freeFrame(current);
        api->setFilterError("vantrice: frames n and n+1 differ in size; the clip must keep one size", frame_ctx);
        return nullptr;
    }
    // Frame n itself: a new frame sharing its planes, so that the property
    // can be set without writing to the input's frame.
    VSFrame* out = api->copyFrame(current, core);
    api->freeFrame(current);
    int64_t values[10];
    for (int c = 0; c < 10; ++c) values[c] = scores[c];
    api->mapSetIntArray(api->getFramePropertiesRW(out), kCombScoresProperty, values, 10);
    self->Log(n, scores);
    return out;
}

void CombScoresFilter::Log(int n, const int (&scores)[10]) {
    if (log_path.empty()) return;
    const std::lock_guard<std::mutex> lock(log_mutex);
    core.AppendLogLine(n, scores);
}

void VS_CC CombScoresFilter::Free(void* instance_data, VSCore*, const VSAPI* api) {
    auto* self = static_cast<CombScoresFilter*>(instance_data);
    // Gives back the node reference taken over at creation, which must happen before the object
    // holding it is deleted.
    api->freeNode(self->node);
    delete self;
}
