// The script's own built-in functions (LoadPlugin), registered like any
// plugin function.
#pragma once

#include "host/environment.h"

void RegisterScriptFunctions(Environment& env);
