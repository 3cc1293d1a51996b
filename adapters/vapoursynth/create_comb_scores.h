// core.vantrice.CombScores(clip, log, threshold, selector): reads the
// arguments, refuses what the filter cannot measure, and creates it.
#pragma once

#include <VapourSynth4.h>

inline constexpr const char* kCombScoresArguments = "clip:vnode;log:data:opt;threshold:int:opt;selector:int:opt;";
inline constexpr const char* kCombScoresReturn = "clip:vnode;";

void VS_CC CreateCombScores(const VSMap* in, VSMap* out, void* user_data, VSCore* core, const VSAPI* api);
