// The selector: its CPU detection against an independent check, the passes
// each forced level installs in both layouts, and the dispatching entries
// running them.
#include "analysis/weave_comb_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_fused.h"
#include "tests/analysis/cpu_levels.h"
#include "tests/analysis/fused_levels.h"

namespace vantrice_test {
namespace {

// Every level there is, listed here apart from the passes' list.
const WeaveCombLevel kLevels[] = {WeaveCombLevel::kPlain, WeaveCombLevel::kSse2, WeaveCombLevel::kAvx2,
                                  WeaveCombLevel::kAvx512bw, WeaveCombLevel::kNeon};
const LumaLayout kLayouts[] = {LumaLayout::kYuy2, LumaLayout::kPlanar};

// The levels of the passes' list that this CPU has, lowest first.
std::vector<WeaveCombLevel> LevelsUnderTest() {
    std::vector<WeaveCombLevel> levels;
    for (const FusedLevel& l : FusedLevels())
        if (l.layout == LumaLayout::kYuy2 && CompilerSaysCpuHas(l.level)) levels.push_back(l.level);
    return levels;
}

// Puts back the best level after each test.
class WeaveCombDispatch : public ::testing::Test {
protected:
    void TearDown() override { ForceWeaveCombLevel(WeaveCombBestLevel()); }
};

TEST_F(WeaveCombDispatch, DetectionAgreesWithAnIndependentCpuCheck) {
    for (WeaveCombLevel level : kLevels) {
        EXPECT_EQ(WeaveCombCpuHas(level), CompilerSaysCpuHas(level)) << WeaveCombLevelName(level);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(WeaveCombCpuHas(WeaveCombLevel::kSse2));  // part of x86-64 itself
#endif
#if defined(__aarch64__)
    EXPECT_TRUE(WeaveCombCpuHas(WeaveCombLevel::kNeon));  // part of AArch64 itself
#endif
}

TEST_F(WeaveCombDispatch, EveryLevelTheCpuHasIsTested) {
    const std::vector<WeaveCombLevel> tested = LevelsUnderTest();
    for (WeaveCombLevel level : kLevels)
        if (CompilerSaysCpuHas(level)) {
            EXPECT_NE(std::find(tested.begin(), tested.end(), level), tested.end()) << WeaveCombLevelName(level);
        }
    // Beside the plain passes, some vector level on every CPU this is built for.
    EXPECT_GE(tested.size(), 2u);
}

TEST_F(WeaveCombDispatch, TheTableGivesEachLevelAndLayoutAPassOfItsOwn) {
    std::set<WeaveCombFusedFunction> functions;
    for (const FusedLevel& level : FusedLevels()) {
        EXPECT_EQ(WeaveCombFusedOf(level.layout, level.level), level.function) << level.name;
        functions.insert(WeaveCombFusedOf(level.layout, level.level));
    }
    EXPECT_EQ(functions.size(), FusedLevels().size());
    for (WeaveCombLevel level : kLevels)
        EXPECT_EQ(WeaveCombFusedOf(level), WeaveCombFusedOf(LumaLayout::kYuy2, level)) << WeaveCombLevelName(level);
}

TEST_F(WeaveCombDispatch, ForcingALevelInstallsThatLevelsPassesInBothLayouts) {
    for (const FusedLevel& l : FusedLevels()) {
        if (!CompilerSaysCpuHas(l.level)) continue;
        ASSERT_TRUE(ForceWeaveCombLevel(l.level)) << l.name;
        EXPECT_EQ(WeaveCombFusedActive(l.layout), l.function) << l.name;
        EXPECT_EQ(WeaveCombActiveLevel(), l.level) << l.name;
        if (l.layout == LumaLayout::kYuy2) {
            EXPECT_EQ(WeaveCombFusedActive(), l.function) << l.name;
        }
    }
}

TEST_F(WeaveCombDispatch, RefusedLevelLeavesTheInstalledPassesAlone) {
    ASSERT_TRUE(ForceWeaveCombLevel(WeaveCombLevel::kPlain));
    for (WeaveCombLevel level : kLevels)
        if (!CompilerSaysCpuHas(level)) {
            EXPECT_FALSE(ForceWeaveCombLevel(level)) << WeaveCombLevelName(level);
            for (LumaLayout layout : kLayouts)
                EXPECT_EQ(WeaveCombFusedActive(layout), WeaveCombFusedOf(layout, WeaveCombLevel::kPlain))
                    << WeaveCombLevelName(level);
            EXPECT_EQ(WeaveCombActiveLevel(), WeaveCombLevel::kPlain);
        }
}

TEST_F(WeaveCombDispatch, BestLevelIsTheHighestTheCpuHas) {
    EXPECT_EQ(WeaveCombBestLevel(), LevelsUnderTest().back()) << WeaveCombLevelName(LevelsUnderTest().back());
}

// A frame on which the planar and YUY2 passes give different scores: luma in
// every byte, combed in the even bytes only.
struct TestFrames {
    static constexpr int kRow = 200, kHeight = 40, kPitch = 211;
    std::vector<uint8_t> current, next;
    TestFrames() : current(static_cast<size_t>(kPitch) * (kHeight + 1)), next(current.size()) {
        uint32_t x = 12345;
        for (auto* frame : {&current, &next})
            for (size_t i = 0; i < frame->size(); ++i) {
                x = x * 1103515245u + 12345u;
                const bool combed = (i % kPitch) % 2 == 0 && (i / kPitch) % 2 == 0;
                (*frame)[i] = static_cast<uint8_t>(combed ? 200 + (x >> 28) : (x >> 24) % 64);
            }
    }
};

void ExpectScores(const int (&got)[10], const int (&want)[10], const char* what) {
    for (int c = 0; c < 10; ++c) EXPECT_EQ(got[c], want[c]) << what << " column " << c;
}

// The dispatching entries run the installed passes: on this frame they give
// the references' scores after forcing each level, each in its own layout,
// and the entry that takes a layout picks the pass of that layout.
TEST_F(WeaveCombDispatch, EntriesGiveTheReferencesScoresAtEveryLevel) {
    const TestFrames f;
    const int row = TestFrames::kRow, height = TestFrames::kHeight, pitch = TestFrames::kPitch;
    int yuy2[10], planar[10];
    WeaveCombFusedReference(yuy2, f.current.data(), f.next.data(), row, height, pitch, 2);
    WeaveCombFusedPlanarReference(planar, f.current.data(), f.next.data(), row, height, pitch, 2);
    ASSERT_NE(yuy2[0], planar[0]);  // the frame tells the layouts apart
    for (WeaveCombLevel level : LevelsUnderTest()) {
        SCOPED_TRACE(WeaveCombLevelName(level));
        ASSERT_TRUE(ForceWeaveCombLevel(level));
        int scores[10] = {};
        WeaveCombFused(scores, f.current.data(), f.next.data(), row, height, pitch, 2);
        ExpectScores(scores, yuy2, "WeaveCombFused");
        WeaveCombFusedPlanar(scores, f.current.data(), f.next.data(), row, height, pitch, 2);
        ExpectScores(scores, planar, "WeaveCombFusedPlanar");
        WeaveCombFused(LumaLayout::kYuy2, scores, f.current.data(), f.next.data(), row, height, pitch, 2);
        ExpectScores(scores, yuy2, "WeaveCombFused(kYuy2)");
        WeaveCombFused(LumaLayout::kPlanar, scores, f.current.data(), f.next.data(), row, height, pitch, 2);
        ExpectScores(scores, planar, "WeaveCombFused(kPlanar)");
    }
}

}  // namespace
}  // namespace vantrice_test
