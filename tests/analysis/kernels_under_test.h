// Every WeaveComb kernel the tests run on this machine, called directly
// through its own function pointer: which level the dispatcher would pick has
// no say in what is tested. The levels come from the compiler's CPU check, not
// from the dispatcher's detection, so a detection that loses a level does not
// lose that level's tests (weave_comb_dispatch_test.cpp catches the loss).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_kernels.h"
#include "tests/analysis/cpu_levels.h"


namespace vantrice_test {

struct NamedKernel {
    std::string name;
    WeaveCombKernel function;
    WeaveCombLevel level = WeaveCombLevel::kPlain;
};

inline void PrintTo(const NamedKernel& kernel, std::ostream* os) { *os << kernel.name; }

// Each level's kernel, whether or not this CPU can run it.
inline std::vector<NamedKernel> EveryLevelsKernel() {
    return {
        {"plain", &WeaveCombReference, WeaveCombLevel::kPlain},
#if VANTRICE_TEST_X86
        {"sse2", &WeaveCombSse2, WeaveCombLevel::kSse2},
        {"avx2", &WeaveCombAvx2, WeaveCombLevel::kAvx2},
        {"avx512bw", &WeaveCombAvx512bw, WeaveCombLevel::kAvx512bw},
#endif
    };
}

// The kernels of the levels this CPU has, plain (the reference) first.
inline std::vector<NamedKernel> KernelsUnderTest() {
    std::vector<NamedKernel> kernels;
    for (const NamedKernel& k : EveryLevelsKernel())
        if (CompilerSaysCpuHas(k.level)) kernels.push_back(k);
    return kernels;
}

// The kernels, then WeaveComb itself at the level it picks by default, as
// the plugin calls it.
inline std::vector<NamedKernel> KernelsAndDispatcherUnderTest() {
    std::vector<NamedKernel> kernels = KernelsUnderTest();
    kernels.push_back({"dispatched", &WeaveComb, WeaveCombBestLevel()});
    return kernels;
}

// The kernels without plain: what is compared with the reference.
inline std::vector<NamedKernel> SimdKernelsUnderTest() {
    std::vector<NamedKernel> kernels;
    for (const NamedKernel& k : KernelsUnderTest())
        if (k.level != WeaveCombLevel::kPlain) kernels.push_back(k);
    return kernels;
}

}  // namespace vantrice_test
