// The selector runs each level's own fused pass, and only on CPUs that have it.
#include <gtest/gtest.h>

#include <set>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "tests/analysis/fused_levels.h"

namespace vantrice_test {
namespace {

TEST(WeaveCombFusedDispatch, ForcingALevelRunsThatLevelsFusedPass) {
    for (const FusedLevel& level : FusedLevels()) {
        SCOPED_TRACE(level.name);
        EXPECT_EQ(WeaveCombFusedOf(level.level), level.function);
        if (!WeaveCombCpuHas(level.level)) continue;
        ASSERT_TRUE(ForceWeaveCombLevel(level.level));
        EXPECT_EQ(WeaveCombFusedActive(), level.function);
        // And WeaveComb itself at the same level.
        EXPECT_EQ(WeaveCombActiveLevel(), level.level);
    }
    ForceWeaveCombLevel(WeaveCombBestLevel());
}

TEST(WeaveCombFusedDispatch, EveryLevelHasAFusedPassOfItsOwn) {
    std::set<WeaveCombFusedFunction> functions;
    for (const FusedLevel& level : FusedLevels()) functions.insert(WeaveCombFusedOf(level.level));
    EXPECT_EQ(functions.size(), FusedLevels().size());
}

TEST(WeaveCombFusedDispatch, RefusedLevelLeavesTheFusedPassAlone) {
    ASSERT_TRUE(ForceWeaveCombLevel(WeaveCombLevel::kPlain));
    for (const FusedLevel& level : FusedLevels())
        if (!WeaveCombCpuHas(level.level)) {
            EXPECT_FALSE(ForceWeaveCombLevel(level.level));
            EXPECT_EQ(WeaveCombFusedActive(), &WeaveCombFusedReference) << level.name;
        }
    ForceWeaveCombLevel(WeaveCombBestLevel());
}

// The dispatching entry runs the active pass: a frame on which it gives the
// five calls' scores after forcing each level.
TEST(WeaveCombFusedDispatch, WeaveCombFusedGivesTheFiveCallsScoresAtEveryLevel) {
    const int row_size = 200, height = 40, pitch = 211;
    std::vector<uint8_t> current(static_cast<size_t>(pitch) * height), next(current.size());
    uint32_t x = 12345;
    for (auto* frame : {&current, &next})
        for (uint8_t& byte : *frame) byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    int expected[10];
    WeaveCombFusedReference(expected, current.data(), next.data(), row_size, height, pitch, 2);
    for (const FusedLevel& level : FusedLevels()) {
        if (!ForceWeaveCombLevel(level.level)) continue;
        int scores[10] = {};
        WeaveCombFused(scores, current.data(), next.data(), row_size, height, pitch, 2);
        for (int c = 0; c < 10; ++c) EXPECT_EQ(scores[c], expected[c]) << level.name << " column " << c;
    }
    ForceWeaveCombLevel(WeaveCombBestLevel());
}

}  // namespace
}  // namespace vantrice_test
