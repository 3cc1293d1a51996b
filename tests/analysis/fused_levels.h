// The fused pass of every level, named, as the tests call them directly.
#pragma once

#include <ostream>
#include <vector>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"

namespace vantrice_test {

struct FusedLevel {
    const char* name;
    WeaveCombLevel level;
    WeaveCombFusedFunction function;
};

inline void PrintTo(const FusedLevel& level, std::ostream* os) { *os << level.name; }

// Every level, whether or not this CPU has it: a test of a level the CPU
// has must run, and the others say that they were skipped.
inline std::vector<FusedLevel> FusedLevels() {
    return {
        {"reference", WeaveCombLevel::kPlain, &WeaveCombFusedReference},
#if defined(__i386__) || defined(__x86_64__)
        {"sse2", WeaveCombLevel::kSse2, &WeaveCombFusedSse2},
        {"avx2", WeaveCombLevel::kAvx2, &WeaveCombFusedAvx2},
        {"avx512bw", WeaveCombLevel::kAvx512bw, &WeaveCombFusedAvx512bw},
#endif
    };
}

}  // namespace vantrice_test
