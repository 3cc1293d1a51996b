// The library's only export. Loading the library runs nothing of ours: no
// static objects with constructors, no exit hooks; this is the first code of
// the plugin that runs.
#include "interface/host_interface.h"
#include "adapters/avisynth_filter/create_comb_meter.h"

VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit(IScriptEnvironment* env) {
    AddCombMeterFunction(env);
    return nullptr;
}
