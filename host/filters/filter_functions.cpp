/*
 * Makes the two filters callable from scripts: each wrapper unpacks the argument array and builds
 * the filter around the clip.
 */
#include "host/filters/filter_functions.h"

#include "host/filters/convert_to_yuy2.h"
#include "host/filters/crop.h"

namespace {

AVSValue VANTRICE_CC_CDECL ApplyConvertToYUY2(AVSValue args, void*, IScriptEnvironment*) {
    PClip clip = args[0].AsClip();
    // A YUY2 clip is returned as it is, since the ConvertToYUY2 constructor would refuse it.
    if (clip->GetVideoInfo().IsYUY2()) return AVSValue(clip);
    return AVSValue(new ConvertToYUY2(clip));
}

AVSValue VANTRICE_CC_CDECL ApplyCrop(AVSValue args, void*, IScriptEnvironment*) {
    return AVSValue(new Crop(args[0].AsClip(), args[1].AsInt(), args[2].AsInt(), args[3].AsInt(), args[4].AsInt()));
}

}  // namespace

void RegisterFilters(Environment& env) {
    env.AddFunction("ConvertToYUY2", "c", ApplyConvertToYUY2, nullptr);
    env.AddFunction("Crop", "ciiii", ApplyCrop, nullptr);
}
