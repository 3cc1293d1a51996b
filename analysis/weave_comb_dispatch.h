// Which kernel WeaveComb runs. By default the best one this CPU has, chosen
// on the first call; tests and benchmarks may force another.
#pragma once

#include <cstdint>

enum class WeaveCombLevel { kPlain, kSse2, kAvx2, kAvx512bw };

const char* WeaveCombLevelName(WeaveCombLevel level);

// Whether this CPU (and its operating system) can run the level's kernel.
bool WeaveCombCpuHas(WeaveCombLevel level);

WeaveCombLevel WeaveCombBestLevel();

// Makes WeaveComb and WeaveCombFused run the level's kernel from now on. Returns false, and
// changes nothing, when the CPU cannot run it.
bool ForceWeaveCombLevel(WeaveCombLevel level);

// The level WeaveComb runs now (resolving the default if no call was made).
WeaveCombLevel WeaveCombActiveLevel();

// The function WeaveComb calls now (resolving the default if no call was
// made), and a way to install another: tests compare the first with each
// level's kernel and run WeaveComb through a probe of their own.
using WeaveCombKernel = void (*)(int&, int&, const uint8_t*, const uint8_t*, int, int, int, int);
WeaveCombKernel WeaveCombActiveKernel();
// Returns the kernel it replaces.
WeaveCombKernel ExchangeWeaveCombKernel(WeaveCombKernel kernel);

// The fused pass of each level, and the one WeaveCombFused runs now
// (resolving the default if no call was made): for tests that check the
// selector's table.
using WeaveCombFusedFunction = void (*)(int* scores, const uint8_t* current, const uint8_t* next, int row_size,
                                        int height, int pitch, int threshold);
WeaveCombFusedFunction WeaveCombFusedOf(WeaveCombLevel level);
WeaveCombFusedFunction WeaveCombFusedActive();
