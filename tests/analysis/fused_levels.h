// The fused pass of every level and layout, named, as the tests call them:
// each through its own pointer from its instruction set's table, so which
// level the dispatcher would pick has no say in what is tested.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"

namespace vantrice_test {

struct FusedLevel {
    std::string name;  // level and layout, e.g. "avx2_planar"
    WeaveCombLevel level;
    LumaLayout layout;
    WeaveCombFusedFunction function;
};

inline void PrintTo(const FusedLevel& level, std::ostream* os) { *os << level.name; }

// Every level this build has, whether or not this CPU has it (a test of a
// level the CPU has must run, the others say that they were skipped), lowest
// first, in both layouts.
inline std::vector<FusedLevel> FusedLevels() {
    struct Table {
        WeaveCombLevel level;
        const FusedPasses* passes;
    };
    const Table tables[] = {
        {WeaveCombLevel::kPlain, &kFusedPassesPlain},
#if defined(__i386__) || defined(__x86_64__)
        {WeaveCombLevel::kSse2, &kFusedPassesSse2},
        {WeaveCombLevel::kAvx2, &kFusedPassesAvx2},
        {WeaveCombLevel::kAvx512bw, &kFusedPassesAvx512bw},
#endif
#if defined(__aarch64__)
        {WeaveCombLevel::kNeon, &kFusedPassesNeon},
#endif
    };
    std::vector<FusedLevel> levels;
    for (LumaLayout layout : {LumaLayout::kYuy2, LumaLayout::kPlanar})
        for (const Table& t : tables)
            levels.push_back({std::string(WeaveCombLevelName(t.level)) +
                                  (layout == LumaLayout::kPlanar ? "_planar" : "_yuy2"),
                              t.level, layout, t.passes->Of(layout)});
    return levels;
}

}  // namespace vantrice_test
