// Which kernel levels this machine runs, by the compiler's own CPU check
// rather than the dispatcher's detection, so that tests choose their levels
// independently of the code they test.
#pragma once

#include "analysis/weave_comb_dispatch.h"

#if defined(__i386__) || defined(__x86_64__)
#define VANTRICE_TEST_X86 1
#else
#define VANTRICE_TEST_X86 0
#endif

namespace vantrice_test {

// Whether this CPU and its operating system run the level, as GCC's and
// Clang's runtime sees it (it checks the OS-enabled register state too).
inline bool CompilerSaysCpuHas(WeaveCombLevel level) {
#if VANTRICE_TEST_X86
    __builtin_cpu_init();
    switch (level) {
        case WeaveCombLevel::kPlain: return true;
        case WeaveCombLevel::kSse2: return __builtin_cpu_supports("sse2");
        case WeaveCombLevel::kAvx2: return __builtin_cpu_supports("avx2");
        case WeaveCombLevel::kAvx512bw:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return level == WeaveCombLevel::kPlain;
#endif
}

}  // namespace vantrice_test
