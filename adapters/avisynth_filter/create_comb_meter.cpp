#include "adapters/avisynth_filter/create_comb_meter.h"

#include "adapters/avisynth_filter/comb_meter.h"

AVSValue VANTRICE_CC_CDECL Create_CombMeter(AVSValue args, void*, IScriptEnvironment* env) {
    // Values of another kind than declared, and positions beyond a short
    // array, fall back to the defaults.
    const int selector = args[3].AsInt(0);
    const int threshold = args[2].AsInt(0);
    // The host's own text, kept by the filter without a copy.
    const char* log_path = args[1].AsString("vantrice.txt");
    IClip* filter = new CombMeter(args[0].AsClip(), log_path, threshold, selector, env);
    return AVSValue(filter);
}

void AddCombMeterFunction(IScriptEnvironment* env) {
    env->AddFunction("vantrice", "c[param1]s[param2]i[param3]i", Create_CombMeter, nullptr);
}
