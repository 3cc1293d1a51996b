// The dispatcher: its CPU detection against the compiler's, the kernel each
// forced level installs, and WeaveComb running the installed kernel.
#include "analysis/weave_comb_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/weave_comb.h"
#include "tests/analysis/kernels_under_test.h"

namespace vantrice_test {
namespace {

// Every level there is, listed here apart from the kernels' list.
const WeaveCombLevel kLevels[] = {WeaveCombLevel::kPlain, WeaveCombLevel::kSse2, WeaveCombLevel::kAvx2,
                                  WeaveCombLevel::kAvx512bw};

// Puts back the kernel a test found installed.
class WeaveCombDispatch : public ::testing::Test {
protected:
    void TearDown() override { ExchangeWeaveCombKernel(saved_); }

private:
    WeaveCombKernel saved_ = WeaveCombActiveKernel();
};

TEST_F(WeaveCombDispatch, DetectionAgreesWithTheCompilersCpuCheck) {
    for (WeaveCombLevel level : kLevels) {
        EXPECT_EQ(WeaveCombCpuHas(level), CompilerSaysCpuHas(level)) << WeaveCombLevelName(level);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(WeaveCombCpuHas(WeaveCombLevel::kSse2));  // part of x86-64 itself
#endif
}

TEST_F(WeaveCombDispatch, EveryLevelTheCpuHasIsTested) {
    std::vector<WeaveCombLevel> tested;
    for (const NamedKernel& k : KernelsUnderTest()) tested.push_back(k.level);
    for (WeaveCombLevel level : kLevels)
        if (CompilerSaysCpuHas(level)) {
            EXPECT_NE(std::find(tested.begin(), tested.end(), level), tested.end()) << WeaveCombLevelName(level);
        }
}

TEST_F(WeaveCombDispatch, ForcingALevelInstallsThatLevelsKernel) {
    for (const NamedKernel& k : KernelsUnderTest()) {
        ASSERT_TRUE(ForceWeaveCombLevel(k.level)) << k.name;
        EXPECT_EQ(WeaveCombActiveKernel(), k.function) << k.name;
        EXPECT_EQ(WeaveCombActiveLevel(), k.level) << k.name;
    }
}

TEST_F(WeaveCombDispatch, RefusedLevelLeavesTheInstalledKernelAlone) {
    ASSERT_TRUE(ForceWeaveCombLevel(WeaveCombLevel::kPlain));
    for (const NamedKernel& k : EveryLevelsKernel())
        if (!CompilerSaysCpuHas(k.level)) {
            EXPECT_FALSE(ForceWeaveCombLevel(k.level)) << k.name;
            EXPECT_EQ(WeaveCombActiveKernel(), &WeaveCombReference) << k.name;
        }
}

TEST_F(WeaveCombDispatch, BestLevelIsTheHighestTheCpuHas) {
    const NamedKernel best = KernelsUnderTest().back();  // listed from lowest to highest
    EXPECT_EQ(WeaveCombBestLevel(), best.level) << best.name;
}

// Exits 0 when the first WeaveComb call of the process installs `expected`
// and scores right.
[[noreturn]] void ExitAfterTheFirstCall(WeaveCombKernel expected) {
    int ab = -1;
    int ba = -1;
    const uint8_t bytes[4] = {};
    WeaveComb(ab, ba, bytes, bytes, 2, 1, 2, 0);
    std::exit(WeaveCombActiveKernel() == expected && ab == 0 && ba == 0 ? 0 : 1);
}

// The first call resolves the default, so it is checked in a process of its
// own: the threadsafe death test runs this test alone in a fresh process.
TEST(WeaveCombDefault, FirstCallInstallsTheBestLevelsKernel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NamedKernel best = KernelsUnderTest().back();
    EXPECT_EXIT(ExitAfterTheFirstCall(best.function), ::testing::ExitedWithCode(0), "")
        << "the default is not the " << best.name << " kernel";
}

// What the probe saw of the one call WeaveComb made through it.
struct ProbeCall {
    int calls = 0;
    const uint8_t* field_a = nullptr;
    const uint8_t* field_b = nullptr;
    int row_size = 0, height = 0, pitch = 0, threshold = 0;
};
ProbeCall probe_call;

void Probe(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size, int height,
           int pitch, int threshold) {
    probe_call = {probe_call.calls + 1, field_a, field_b, row_size, height, pitch, threshold};
    score_ab = 1234;
    score_ba = 5678;
}

TEST_F(WeaveCombDispatch, WeaveCombRunsTheInstalledKernelWithItsArguments) {
    const uint8_t a[4] = {}, b[4] = {};
    ExchangeWeaveCombKernel(&Probe);
    probe_call = {};
    int ab = 0, ba = 0;
    WeaveComb(ab, ba, a, b, 40, 17, 48, 9);
    EXPECT_EQ(probe_call.calls, 1);
    EXPECT_EQ(probe_call.field_a, a);
    EXPECT_EQ(probe_call.field_b, b);
    EXPECT_EQ(probe_call.row_size, 40);
    EXPECT_EQ(probe_call.height, 17);
    EXPECT_EQ(probe_call.pitch, 48);
    EXPECT_EQ(probe_call.threshold, 9);
    EXPECT_EQ(ab, 1234);
    EXPECT_EQ(ba, 5678);
}

}  // namespace
}  // namespace vantrice_test
