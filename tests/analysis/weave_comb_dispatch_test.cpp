#include "analysis/weave_comb_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/weave_comb.h"

namespace {

const WeaveCombLevel kLevels[] = {WeaveCombLevel::kPlain, WeaveCombLevel::kSse2, WeaveCombLevel::kAvx2,
                                  WeaveCombLevel::kAvx512bw};

TEST(WeaveCombDispatch, ForcingALevelTheCpuHasMakesItActive) {
    for (WeaveCombLevel level : kLevels) {
        SCOPED_TRACE(WeaveCombLevelName(level));
        EXPECT_EQ(ForceWeaveCombLevel(level), WeaveCombCpuHas(level));
        if (WeaveCombCpuHas(level)) {
            EXPECT_EQ(WeaveCombActiveLevel(), level);
        }
    }
}

TEST(WeaveCombDispatch, RefusedLevelLeavesTheActiveOneAlone) {
    ASSERT_TRUE(ForceWeaveCombLevel(WeaveCombLevel::kPlain));
    for (WeaveCombLevel level : kLevels)
        if (!WeaveCombCpuHas(level)) {
            EXPECT_FALSE(ForceWeaveCombLevel(level));
            EXPECT_EQ(WeaveCombActiveLevel(), WeaveCombLevel::kPlain);
        }
    ForceWeaveCombLevel(WeaveCombBestLevel());
}

TEST(WeaveCombDispatch, BestLevelIsTheHighestTheCpuHas) {
    const WeaveCombLevel best = WeaveCombBestLevel();
    EXPECT_TRUE(WeaveCombCpuHas(best));
    for (WeaveCombLevel level : kLevels)
        if (static_cast<int>(level) > static_cast<int>(best)) {
            EXPECT_FALSE(WeaveCombCpuHas(level));
        }
#if defined(__x86_64__)
    EXPECT_TRUE(WeaveCombCpuHas(WeaveCombLevel::kSse2));  // part of x86-64 itself
#endif
}

}  // namespace
