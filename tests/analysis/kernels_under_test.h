// Every WeaveComb implementation the tests can run on this machine.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_dispatch.h"

namespace vantrice_test {

using WeaveCombFunction = void (*)(int&, int&, const uint8_t*, const uint8_t*, int, int, int, int);

// Runs WeaveComb with its kernel forced to the level of the test's name
// (the selector is global, so every call forces it again).
template <WeaveCombLevel level>
void ForcedWeaveComb(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                     int height, int pitch, int threshold) {
    if (!ForceWeaveCombLevel(level)) std::abort();
    WeaveComb(score_ab, score_ba, field_a, field_b, row_size, height, pitch, threshold);
}

struct NamedKernel {
    std::string name;
    WeaveCombFunction function;
    WeaveCombLevel level = WeaveCombLevel::kPlain;
};

inline void PrintTo(const NamedKernel& kernel, std::ostream* os) { *os << kernel.name; }

// The reference itself, then WeaveComb at every level this CPU has.
inline std::vector<NamedKernel> KernelsUnderTest() {
    std::vector<NamedKernel> kernels = {{"reference", &WeaveCombReference}};
    const NamedKernel forced[] = {
        {"plain", &ForcedWeaveComb<WeaveCombLevel::kPlain>, WeaveCombLevel::kPlain},
        {"sse2", &ForcedWeaveComb<WeaveCombLevel::kSse2>, WeaveCombLevel::kSse2},
        {"avx2", &ForcedWeaveComb<WeaveCombLevel::kAvx2>, WeaveCombLevel::kAvx2},
        {"avx512bw", &ForcedWeaveComb<WeaveCombLevel::kAvx512bw>, WeaveCombLevel::kAvx512bw},
    };
    for (const NamedKernel& k : forced)
        if (WeaveCombCpuHas(k.level)) kernels.push_back(k);
    return kernels;
}

}  // namespace vantrice_test
