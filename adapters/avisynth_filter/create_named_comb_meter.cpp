/*
 * Registers vantrice and builds its CombMeter from arguments given by name: the parameter string
 * handed to AddFunction sets the order of the args array that Create_CombMeter passes to
 * ReadNamedArguments.
 */
#include "adapters/avisynth_filter/create_comb_meter.h"

#include "adapters/avisynth_filter/comb_meter.h"
#include "filter/named_arguments.h"

AVSValue VANTRICE_CC_CDECL Create_CombMeter(AVSValue args, void*, IScriptEnvironment* env) {
    const CombMeterArguments given = ReadNamedArguments(args, [env](const char* refusal) { env->ThrowError(refusal); });
    IClip* filter = new CombMeter(args[0].AsClip(), given.log_path, given.threshold, given.selector, env);
    return AVSValue(filter);
}

void AddCombMeterFunction(IScriptEnvironment* env) {
    env->AddFunction("vantrice", kNamedCombMeterParameters, Create_CombMeter, nullptr);
}
