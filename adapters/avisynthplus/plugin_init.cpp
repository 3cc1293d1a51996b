// The library's only export, which AviSynth+ looks for first. Loading the
// library runs nothing of ours: no static objects with constructors, no
// exit hooks.
#include <avisynth.h>

#include "adapters/avisynthplus/create_comb_meter.h"

#if defined(_WIN32)
#define VANTRICE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VANTRICE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// The host's table of the functions behind avisynth.h's classes. Our own,
// hidden: libavisynth.so exports one of the same name, read-only.
const AVS_Linkage* AVS_linkage = nullptr;

extern "C" VANTRICE_PLUGIN_EXPORT const char* __stdcall AvisynthPluginInit3(IScriptEnvironment* env,
                                                                            const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    AddCombMeterFunction(env);
    return "vantrice";
}
