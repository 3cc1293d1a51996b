#include "adapters/avisynthplus/create_comb_meter.h"

#include "adapters/avisynthplus/cleanups_here.h"
#include "adapters/avisynthplus/comb_meter.h"
#include "filter/named_arguments.h"

namespace {

// Frame properties, and making only a frame's properties writable, came
// with interface 9 (AviSynth+ 3.7.1). An older host refuses the version
// with an error; asking is how plugins of this host find out.
bool HasFrameProperties(IScriptEnvironment* env) {
    try {
        env->CheckVersion(9);
        return true;
    } catch (const AvisynthError&) {
        return false;
    }
}

}  // namespace

AVSValue __cdecl Create_CombMeter(AVSValue args, void*, IScriptEnvironment* env) {
    return WithCleanupsHere([&] {
        const CombMeterArguments given =
            ReadNamedArguments(args, [env](const char* refusal) { env->ThrowError(refusal); });
        return AVSValue(new CombMeter(args[0].AsClip(), given.log_path, given.threshold, given.selector,
                                      HasFrameProperties(env), env));
    });
}

void AddCombMeterFunction(IScriptEnvironment* env) {
    env->AddFunction("vantrice", kNamedCombMeterParameters, Create_CombMeter, nullptr);
}
