// The filter behind core.vantrice.CombScores: passes its clip through one
// frame shorter and attaches to frame n the ten comb scores of frames n and
// n+1 (filter/comb_meter_core.h), also appended to a log when one is named.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <VapourSynth4.h>

#include "filter/comb_meter_core.h"

class CombScoresFilter {
public:
    // Takes over the reference to node. An empty log_path writes no log.
    CombScoresFilter(VSNode* node, std::string log_path, int threshold, int selector);
    CombScoresFilter(const CombScoresFilter&) = delete;
    CombScoresFilter& operator=(const CombScoresFilter&) = delete;

    static const VSFrame* VS_CC GetFrame(int n, int activation_reason, void* instance_data, void** frame_data,
                                         VSFrameContext* frame_ctx, VSCore* core, const VSAPI* api);
    static void VS_CC Free(void* instance_data, VSCore* core, const VSAPI* api);

private:
    void Log(int n, const int (&scores)[10]);

    VSNode* node;
    const std::string log_path;  // the filter's own copy: the script's strings die after creation
    const CombMeterCore core;    // holds log_path.c_str(), so it comes after it
    // Frames finish on many threads: one line at a time, in the order they finish.
    std::mutex log_mutex;
};
