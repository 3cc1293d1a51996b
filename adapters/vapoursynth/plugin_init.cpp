// The library's only export: the VapourSynth entry point.
#include <VapourSynth4.h>

#include "adapters/vapoursynth/create_comb_scores.h"

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* api) {
    api->configPlugin("org.vantrice", "vantrice", "vantrice: comb scores of ten weaves of frames n and n+1",
                      VS_MAKE_VERSION(1, 0), VAPOURSYNTH_API_VERSION, 0, plugin);
    // The signature makes log, threshold and selector optional, so CreateCombScores supplies the
    // defaults: no log, threshold 0 and selector 10.
    api->registerFunction("CombScores", kCombScoresArguments, kCombScoresReturn, CreateCombScores, nullptr, plugin);
}
