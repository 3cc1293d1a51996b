// The apply function of the script function vantrice.
#pragma once

#include "interface/host_interface.h"

// args: clip, [param1] log path, [param2] threshold, [param3] selector.
AVSValue VANTRICE_CC_CDECL Create_CombMeter(AVSValue args, void* user_data, IScriptEnvironment* env);
