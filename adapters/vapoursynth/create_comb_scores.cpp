#include "adapters/vapoursynth/create_comb_scores.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapters/vapoursynth/clip_refusal.h"
#include "adapters/vapoursynth/comb_scores_filter.h"

namespace {

// The log path as given, or empty when there is none.
std::string LogPath(const VSMap* in, const VSAPI* api) {
    int error = 0;
    const char* data = api->mapGetData(in, "log", 0, &error);
    if (error) return {};
    return std::string(data, static_cast<size_t>(api->mapGetDataSize(in, "log", 0, &error)));
}

// Opened once here, as every frame will open it: a path that cannot take
// the log is the script's error now, not lines missing later. This also
// creates the file, as the first frame would.
std::string RefuseLog(const std::string& path) {
    if (path.empty()) return {};
    // fopen would stop at the byte and write to another file.
    if (path.find('\0') != std::string::npos) return "vantrice: the log path holds a NUL byte";
    FILE* log = std::fopen(path.c_str(), "a");
    if (!log) return "vantrice: cannot open the log \"" + path + "\" for appending: " + std::strerror(errno);
    std::fclose(log);
    return {};
}

// A 32-bit integer, as the AviSynth builds take it; values beyond saturate.
int IntArgument(const VSMap* in, const char* key, int fallback, const VSAPI* api) {
    int error = 0;
    const int value = api->mapGetIntSaturated(in, key, 0, &error);
    return error ? fallback : value;
}

}  // namespace

void VS_CC CreateCombScores(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* api) {
    VSNode* node = api->mapGetNode(in, "clip", 0, nullptr);
    const VSVideoInfo* input = api->getVideoInfo(node);
    const int threshold = IntArgument(in, "threshold", 0, api);
    const int selector = IntArgument(in, "selector", 10, api);
    std::string log_path = LogPath(in, api);

    std::string refusal = RefuseClip(*input, core, api);
    if (refusal.empty()) refusal = RefuseSelector(selector);
    if (refusal.empty()) refusal = RefuseLog(log_path);
    if (!refusal.empty()) {
        api->mapSetError(out, refusal.c_str());
        api->freeNode(node);
        return;
    }

    VSVideoInfo vi = *input;
    vi.numFrames -= 1;
    // Frames n and n+1 of the input for each frame n: not a strictly spatial pattern.
    const VSFilterDependency dependencies[] = {{node, rpGeneral}};
    auto* filter = new CombScoresFilter(node, std::move(log_path), threshold, selector);
    // Frames are measured on many threads at once; only the log is shared, under its lock.
    api->createVideoFilter(out, "CombScores", &vi, CombScoresFilter::GetFrame, CombScoresFilter::Free, fmParallel,
                           dependencies, 1, filter, core);
}
