/*
 * Builds the filter from the script's arguments, with the whole construction inside
 * WithCleanupsHere so that the clip taken from args is released when the constructor refuses it.
 */
#include "adapters/avisynthplus/create_comb_meter.h"

#include "adapters/avisynthplus/cleanups_here.h"
#include "adapters/avisynthplus/comb_meter.h"

AVSValue __cdecl Create_CombMeter(AVSValue args, void*, IScriptEnvironment* env) {
    return WithCleanupsHere([&] {
        // An omitted argument is undefined and takes its default.
        const int selector = args[3].AsInt(0);
        const int threshold = args[2].AsInt(0);
        const char* log_path = args[1].AsString("vantrice.txt");
        return AVSValue(new CombMeter(args[0].AsClip(), log_path, threshold, selector, env));
    });
}
