// Which fused passes WeaveCombFused and WeaveCombFusedPlanar run. By default
// the best level this CPU has, chosen on the first call; tests and
// benchmarks may force another.
#pragma once

#include <cstdint>

#include "analysis/weave_comb_fused.h"

enum class WeaveCombLevel { kPlain, kSse2, kAvx2, kAvx512bw, kNeon };

const char* WeaveCombLevelName(WeaveCombLevel level);

// Whether this CPU (and its operating system) can run the level's passes.
bool WeaveCombCpuHas(WeaveCombLevel level);

WeaveCombLevel WeaveCombBestLevel();

// Makes WeaveCombFused and WeaveCombFusedPlanar run the level's passes from
// now on. Returns false, and changes nothing, when the CPU cannot run them.
bool ForceWeaveCombLevel(WeaveCombLevel level);

// The level the fused passes run now (resolving the default if no call was made).
WeaveCombLevel WeaveCombActiveLevel();

// The fused pass of each level, and the one WeaveCombFused runs now
// (resolving the default if no call was made): for tests that check the
// selector's table. Without a layout, YUY2's.
WeaveCombFusedFunction WeaveCombFusedOf(WeaveCombLevel level);
WeaveCombFusedFunction WeaveCombFusedActive();
WeaveCombFusedFunction WeaveCombFusedOf(LumaLayout layout, WeaveCombLevel level);
WeaveCombFusedFunction WeaveCombFusedActive(LumaLayout layout);
