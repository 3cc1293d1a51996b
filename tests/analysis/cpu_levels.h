// Which levels this machine runs, by the compiler's own CPU check (on x86)
// or the operating system's (on AArch64) rather than the dispatcher's
// detection, so that tests choose their levels independently of the code
// they test.
#pragma once

#include "analysis/weave_comb_dispatch.h"

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace vantrice_test {

// Whether this CPU and its operating system run the level: on x86 as GCC's
// and Clang's runtime sees it (it checks the OS-enabled register state too),
// on AArch64 Linux by the kernel's hardware capabilities.
inline bool CompilerSaysCpuHas(WeaveCombLevel level) {
    if (level == WeaveCombLevel::kPlain) return true;
#if defined(__i386__) || defined(__x86_64__)
    __builtin_cpu_init();
    switch (level) {
        case WeaveCombLevel::kSse2: return __builtin_cpu_supports("sse2");
        case WeaveCombLevel::kAvx2: return __builtin_cpu_supports("avx2");
        case WeaveCombLevel::kAvx512bw:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        default: return false;
    }
#elif defined(__aarch64__) && defined(__linux__)
    return level == WeaveCombLevel::kNeon && (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0;
#else
    return false;
#endif
}

}  // namespace vantrice_test
