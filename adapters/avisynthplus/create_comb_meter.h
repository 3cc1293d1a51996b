// The apply function of the script function vantrice in AviSynth+.
#pragma once

#include <avisynth.h>

// args: clip, [param1] log path, [param2] threshold, [param3] selector.
AVSValue __cdecl Create_CombMeter(AVSValue args, void* user_data, IScriptEnvironment* env);
