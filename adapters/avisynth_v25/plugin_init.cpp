// The library's only export, the entry point of interface 2.5 that AviSynth
// 2.5, 2.6 and the 32-bit AviSynth+ look for. Loading the library runs
// nothing of ours: no static objects with constructors, no exit hooks.
#include "interface/host_interface25.h"
#include "adapters/avisynth_filter/create_comb_meter.h"

VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit2(IScriptEnvironment* env) {
    AddCombMeterFunction(env);
    return nullptr;
}
