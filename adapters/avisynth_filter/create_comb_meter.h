// The script function vantrice: its registration and its apply function.
#pragma once

#include "adapters/avisynth_filter/avisynth_interface.h"

// Registers vantrice with the host's environment: a clip, then [param1] the
// log path, [param2] the threshold, [param3] the selector.
void AddCombMeterFunction(IScriptEnvironment* env);

// args: clip, [param1] log path, [param2] threshold, [param3] selector.
AVSValue VANTRICE_CC_CDECL Create_CombMeter(AVSValue args, void* user_data, IScriptEnvironment* env);
