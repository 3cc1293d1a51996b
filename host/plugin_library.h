// Loading a plugin library and finding its entry point (dlopen on Linux,
// LoadLibrary on Windows, with the decorated name of the 32-bit entry point).
#pragma once

#include <string>

#include "interface/host_interface.h"

// Throws ScriptError naming the path and the loader's reason.
void* OpenPluginLibrary(const std::string& path);
// Throws ScriptError when the library has no entry point.
PluginInitFunc FindPluginEntryPoint(void* library, const std::string& path);
void ClosePluginLibrary(void* library);
