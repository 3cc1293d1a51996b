// Registers ConvertToYUY2 and Crop as script functions, through AddFunction
// like any plugin's.
#pragma once

#include "host/environment.h"

void RegisterFilters(Environment& env);
