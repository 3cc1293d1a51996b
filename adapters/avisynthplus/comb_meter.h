// The clip behind the script function vantrice in AviSynth+ (interface 6 and
// later, on Linux and 64-bit Windows): passes its input through one frame
// shorter and logs comb scores of frames n and n+1 for every request
// (filter/comb_meter_core.h). YUY2 frames are measured on their packed
// lines, 8-bit planar YUV frames on their luma plane. Where the host has
// frame properties, each frame returned carries its ten scores.
#pragma once

#include <avisynth.h>

#include "filter/comb_meter_core.h"

class CombMeter : public GenericVideoFilter {
public:
    // Refuses clips of any other format, and clips of fewer than 2 frames,
    // through env->ThrowError. log_path is kept as given, not copied: the
    // host keeps a script's strings as long as its environment.
    // frame_properties: the host has them (interface 9 and later).
    CombMeter(PClip clip, const char* log_path, int threshold, int selector, bool frame_properties,
              IScriptEnvironment* env);

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;
    // Tells the host the filter's MT mode; other hints are not for it.
    int __stdcall SetCacheHints(int cachehints, int frame_range) override;

private:
    CombMeterCore core;
    LumaLayout layout;
    bool frame_properties;
};
