// The script function vantrice: its registration and its apply function,
// one pair per build (adapters/avisynth_filter/CMakeLists.txt).
#pragma once

#include "adapters/avisynth_filter/avisynth_interface.h"

// Registers vantrice with the host's environment: a clip, then [param1] the
// log path, [param2] the threshold, [param3] the selector. The 2.5 build
// names them [log], [threshold] and [selector] too (filter/named_arguments.h).
void AddCombMeterFunction(IScriptEnvironment* env);

// args: clip, then the arguments as AddCombMeterFunction registered them.
AVSValue VANTRICE_CC_CDECL Create_CombMeter(AVSValue args, void* user_data, IScriptEnvironment* env);
