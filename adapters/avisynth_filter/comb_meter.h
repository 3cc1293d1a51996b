// The clip behind the script function vantrice in the hosts of interfaces 1
// and 2.5: passes its input through one frame shorter and logs comb scores
// of frames n and n+1 for every request (filter/comb_meter_core.h).
#pragma once

#include "filter/comb_meter_core.h"
#include "adapters/avisynth_filter/avisynth_interface.h"

class CombMeter : public GenericVideoFilter {
public:
    // Refuses clips that are not YUY2 or have fewer than 2 frames through
    // env->ThrowError. log_path is kept as given, not copied: it must outlive
    // the filter.
    CombMeter(PClip clip, const char* log_path, int threshold, int selector, IScriptEnvironment* env);

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

private:
    CombMeterCore core;
};
