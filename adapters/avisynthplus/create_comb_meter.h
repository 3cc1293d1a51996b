// The script function vantrice in AviSynth+: its registration and its apply
// function.
#pragma once

#include <avisynth.h>

// Registers vantrice: a clip, then [log] the log path, [threshold] and
// [selector], and the same by their numbered names [param1] to [param3]
// (filter/named_arguments.h).
void AddCombMeterFunction(IScriptEnvironment* env);

// args: clip, [log], [threshold], [selector], [param1], [param2], [param3].
AVSValue __cdecl Create_CombMeter(AVSValue args, void* user_data, IScriptEnvironment* env);
