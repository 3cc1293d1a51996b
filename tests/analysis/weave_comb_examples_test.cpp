// The worked examples and listed values of the comb metric, run against the
// one-pair routine and, through their frame's own two weaves, every fused
// pass of every level and layout this machine has.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/weave_comb.h"
#include "tests/analysis/cpu_levels.h"
#include "tests/analysis/fused_levels.h"
#include "tests/analysis/test_frames.h"

namespace vantrice_test {
namespace {

// Pins the comb metric to literal scores and to properties it must keep, such as symmetry under
// exchanged fields. One table of examples feeds two parameterized suites: the first hands a
// routine the two fields of a frame, the second hands a fused pass the frame as both current and
// next and reads the two matching columns. Both fill the outputs with -7 first, so a result left
// unwritten shows up as a mismatch. The property and memory-bound tests run on the one-pair
// routines only, three of them on pages where a read faults.
struct PairRoutine {
    std::string name;
    void (*function)(int&, int&, const uint8_t*, const uint8_t*, int, int, int, int);
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the struct's bytes.
void PrintTo(const PairRoutine& routine, std::ostream* os) { *os << routine.name; }

struct Scores {
    int ab;
    int ba;
    // EXPECT_EQ compares whole pairs through this, so one failure message shows both scores.
    bool operator==(const Scores&) const = default;
};

void PrintTo(const Scores& s, std::ostream* os) { *os << "(" << s.ab << ", " << s.ba << ")"; }

class WeaveCombExamples : public ::testing::TestWithParam<PairRoutine> {
protected:
    // The pitch passed on is that of the whole frame; a field's own lines lie two pitches apart.
    Scores Run(const uint8_t* a, const uint8_t* b, int row_size, int height, int pitch, int threshold) const {
        Scores s{-7, -7};  // junk: every call must write both results
        GetParam().function(s.ab, s.ba, a, b, row_size, height, pitch, threshold);
        return s;
    }
    // a = the frame's top field, b = its bottom field (or exchanged).
    Scores RunFrame(const Frame& f, int threshold, bool exchanged = false) const {
        // Exchanging swaps only the two pointers; sizes and threshold stay, so a correct routine
        // returns the same two numbers in the other order.
        return exchanged ? Run(f.Bottom(), f.Top(), f.row_size, f.height, f.pitch, threshold)
                         : Run(f.Top(), f.Bottom(), f.row_size, f.height, f.pitch, threshold);
    }
};

// Frame lines of the two height-16 examples (field line j = frame line 2j or 2j + 1).
int RampPair(int y, int) {
    if (y < 4 || y > 11) return 0;
    return y % 2 == 0 ? 10 * (y / 2 - 1) : 15 + 10 * ((y - 1) / 2 - 2);
}
int SingleSpike(int y, int) { return y == 10 ? 80 : 0; }
// Even frame lines form the top field, so one field is all 255 and the other all 0, the strongest
// comb that bytes can hold.
int Alternating255(int y, int) { return y % 2 == 0 ? 255 : 0; }
// The fields differ by 235 - 16 = 219, which is why the examples still score at threshold 218 and
// drop to 0 at 219.
int Alternating235(int y, int) { return y % 2 == 0 ? 235 : 16; }
// Must stay below 256, as the frame builder cuts values to a byte; the examples use it at height
// 240 and the doubled ramp at height 100, where it peaks at 198.
int Ramp(int y, int) { return y; }
int TwoLevelRamp(int y, int) { return 2 * y; }

// The largest score: every reduced difference 255.
int FullComb(int64_t height) { return static_cast<int>(255 * 1000 * (height - 14) / (2 * height)); }

struct Example {
    std::string name;
    int (*luma)(int y, int x);
    int row_size, height, pitch, threshold;
    bool exchanged;
    // For an exchanged example these are the scores after the exchange, so they are compared as
    // they stand.
    Scores expected;
};

// A difference counts only when it is above the threshold. The spike leaves sums 30 and 10 over an
// area of 2 x 16 = 32: 30000 / 32 = 937 and 10000 / 32 = 312. At threshold 10 the differences of
// 10 drop out and a single 20 remains, 20000 / 32 = 625; at 20 that goes too.
std::vector<Example> Examples() {
    std::vector<Example> table = {
        {"ramp_pair_t0", RampPair, 2, 16, 2, 0, false, {0, 625}},
        {"ramp_pair_t5", RampPair, 2, 16, 2, 5, false, {0, 625}},
        {"ramp_pair_t9", RampPair, 2, 16, 2, 9, false, {0, 625}},
        {"ramp_pair_t10", RampPair, 2, 16, 2, 10, false, {0, 0}},
        {"spike_t0", SingleSpike, 2, 16, 2, 0, false, {937, 312}},
        {"spike_t10", SingleSpike, 2, 16, 2, 10, false, {625, 0}},
        {"spike_t19", SingleSpike, 2, 16, 2, 19, false, {625, 0}},
        {"spike_t20", SingleSpike, 2, 16, 2, 20, false, {0, 0}},
        {"spike_exchanged_t0", SingleSpike, 2, 16, 2, 0, true, {312, 937}},
        {"alt255_480_t0", Alternating255, 1440, 480, 1536, 0, false, {123781, 123781}},
        {"alt255_480_t1", Alternating255, 1440, 480, 1536, 1, false, {123781, 123781}},
        {"alt255_480_t128", Alternating255, 1440, 480, 1536, 128, false, {123781, 123781}},
        {"alt255_480_t254", Alternating255, 1440, 480, 1536, 254, false, {123781, 123781}},
        {"alt255_480_t255", Alternating255, 1440, 480, 1536, 255, false, {0, 0}},
        {"alt255_480_row2_t254", Alternating255, 2, 480, 2, 254, false, {123781, 123781}},
        {"alt255_480_row100_t0", Alternating255, 100, 480, 100, 0, false, {123781, 123781}},
        {"alt235_480_t0", Alternating235, 1440, 480, 1440, 0, false, {106306, 106306}},
        {"alt235_480_t218", Alternating235, 1440, 480, 1440, 218, false, {106306, 106306}},
        {"alt235_480_t219", Alternating235, 1440, 480, 1440, 219, false, {0, 0}},
        {"ramp_240_t0", Ramp, 1440, 240, 1440, 0, false, {0, 941}},
        {"ramp_240_t1", Ramp, 1440, 240, 1440, 1, false, {0, 941}},
        {"ramp_240_t2", Ramp, 1440, 240, 1440, 2, false, {0, 0}},
        {"ramp_240_exchanged_t0", Ramp, 1440, 240, 1440, 0, true, {941, 0}},
        {"ramp_240_row8_t1", Ramp, 8, 240, 16, 1, false, {0, 941}},
        {"two_level_ramp_100_t0", TwoLevelRamp, 1440, 100, 1472, 0, false, {0, 1720}},
        {"two_level_ramp_100_t3", TwoLevelRamp, 1440, 100, 1472, 3, false, {0, 1720}},
        {"two_level_ramp_100_t4", TwoLevelRamp, 1440, 100, 1472, 4, false, {0, 0}},
        {"two_level_ramp_100_exchanged_t3", TwoLevelRamp, 1440, 100, 1472, 3, true, {1720, 0}},
    };
    // Heights from the smallest even one that scores up to 1080, with padding after each row; at
    // height 16 the single scored line gives 255000 x 2 / 32 = 15937.
    for (int height : {16, 18, 100, 240, 1080}) {
        const int full = FullComb(height);
        table.push_back(
            {"alt255_full_" + std::to_string(height), Alternating255, 720, height, 768, 0, false, {full, full}});
    }
    return table;
}

TEST_P(WeaveCombExamples, WorkedExamplesAndListedValues) {
    for (const Example& e : Examples()) {
        SCOPED_TRACE(e.name);
        const Frame frame = MakeFrame(e.row_size, e.height, e.pitch, e.luma);
        EXPECT_EQ(RunFrame(frame, e.threshold, e.exchanged), e.expected);
    }
}

TEST_P(WeaveCombExamples, HeightFourteenAndBelowReadsNothing) {
    // An empty block maps guard pages only, so reading a single byte through its address crashes
    // the test.
    const GuardedBlock nothing(0, true);
    for (int height : {-3, 0, 1, 2, 13, 14})
        for (int row_size : {0, 2, 7, 1440}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " row " << row_size);
            EXPECT_EQ(Run(nothing.Unreadable(), nothing.Unreadable(), row_size, height, 1536, 0), (Scores{0, 0}));
        }
}

TEST_P(WeaveCombExamples, HeightsFifteenAndSixteenReadFieldLinesTwoToFiveOnly) {
    // The spike example, with nothing readable but field lines 2 to 5.
    auto spike_a = [](int j, int x) -> uint8_t { return j == 5 && x == 0 ? 80 : 0; };
    auto zero = [](int, int) -> uint8_t { return 0; };
    // Height 15 divides by 30: sums 30 and 10 give 1000 and 333.
    const Scores expected[] = {{1000, 333}, {937, 312}};
    // Both heights read the same field lines, 2 to 5; only the divisor changes, 2 x 15 = 30
    // against 2 x 16 = 32.
    for (int height : {15, 16})
        for (Fence fence :
             {Fence::kAfterLastByte, Fence::kBeforeFirstByte, Fence::kAfterEachLine, Fence::kBeforeEachLine}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " fence " << static_cast<int>(fence));
            // A fence around each line needs every line to end or start at a page boundary, hence
            // a pitch of one page; the other fences take the tightest pitch for a row of 2.
            const int pitch = FencesEachLine(fence) ? static_cast<int>(PageSize()) : 2;
            const GuardedField a(2, height, pitch, fence, spike_a);
            const GuardedField b(2, height, pitch, fence, zero);
            EXPECT_EQ(Run(a.field(), b.field(), 2, height, pitch, 0), expected[height - 15]);
        }
}

TEST_P(WeaveCombExamples, ChromaAndPaddingNeverAffectAResult) {
    for (int row_size : {2, 7, 64, 1440})
        for (int height : {16, 480}) {
            SCOPED_TRACE(testing::Message() << "row " << row_size << " height " << height);
            const int pitch = row_size + 37;
            // Flat luma: no comb whatever the junk in chroma and padding.
            const Frame flat = MakeFrame(
                row_size, height, pitch, [](int, int) { return 128; }, 3);
            EXPECT_EQ(RunFrame(flat, -1), (Scores{0, 0}));
            // Random luma: other junk, same results.
            std::mt19937 luma_rng(11);
            std::vector<int> luma(static_cast<size_t>(row_size) * height);
            for (int& v : luma) v = static_cast<int>(luma_rng() % 256);
            // Luma comes from a stored array, so the two frames built below hold the same picture
            // and differ only in the junk seed.
            auto picture = [&](int y, int x) { return luma[static_cast<size_t>(y) * row_size + x]; };
            const Scores first = RunFrame(MakeFrame(row_size, height, pitch, picture, 4), 0);
            // Rules out a pass by comparing zeros with zeros.
            EXPECT_GT(first.ab + first.ba, 0);
            EXPECT_EQ(RunFrame(MakeFrame(row_size, height, pitch, picture, 5), 0), first);
        }
}

Frame NoisyRamp(int row_size, int height, int pitch, uint32_t seed) {
    std::mt19937 rng(seed);
    // The noise is drawn once per luma sample in the order the builder fills the frame, so a seed
    // always yields the same picture. The ramp alone would score in ba only; the noise brings ab
    // above zero too.
    return MakeFrame(
        row_size, height, pitch, [&](int y, int) { return (y * 3 + static_cast<int>(rng() % 40)) % 256; }, seed + 1);
}

TEST_P(WeaveCombExamples, NegativeThresholdsActAsZero) {
    const Frame frame = NoisyRamp(720, 100, 768, 21);
    const Scores at_zero = RunFrame(frame, 0);
    // Were this score zero, a routine that returned zero for negative thresholds would pass
    // unnoticed.
    ASSERT_GT(at_zero.ab, 0);
    for (int threshold : {-1, -2, -255, -100000, INT_MIN}) {
        SCOPED_TRACE(threshold);
        EXPECT_EQ(RunFrame(frame, threshold), at_zero);
    }
}

TEST_P(WeaveCombExamples, ThresholdOf255OrMoreGivesZero) {
    const Frame comb = MakeFrame(720, 100, 720, Alternating255);
    const Frame noisy = NoisyRamp(720, 100, 768, 22);
    // No difference of two bytes exceeds 255 and the comparison is strict, so nothing can count
    // from 255 on.
    for (int threshold : {255, 256, 1000, INT_MAX}) {
        SCOPED_TRACE(threshold);
        EXPECT_EQ(RunFrame(comb, threshold), (Scores{0, 0}));
        EXPECT_EQ(RunFrame(noisy, threshold), (Scores{0, 0}));
    }
}

TEST_P(WeaveCombExamples, ExchangedFieldsExchangeResults) {
    for (int row_size : {7, 720, 1440}) {
        const Frame frame = NoisyRamp(row_size, 200, row_size + 4, 23);
        for (int threshold : {0, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "row " << row_size << " threshold " << threshold);
            const Scores forward = RunFrame(frame, threshold);
            // With equal scores the exchange could not be seen, and a routine that ignored the
            // order of its fields would pass.
            ASSERT_NE(forward.ab, forward.ba);
            EXPECT_EQ(RunFrame(frame, threshold, true), (Scores{forward.ba, forward.ab}));
        }
    }
}

TEST_P(WeaveCombExamples, SameFieldTwiceGivesEqualResults) {
    const Frame frame = NoisyRamp(720, 200, 720, 24);
    for (const uint8_t* field : {frame.Top(), frame.Bottom()}) {
        // With one field in both roles the two weaves are the same picture, so their scores must
        // match exactly.
        const Scores s = Run(field, field, 720, 200, 720, 0);
        EXPECT_GT(s.ab, 0);
        EXPECT_EQ(s.ab, s.ba);
    }
}

TEST_P(WeaveCombExamples, OddRowSizeScoresTheEvenOffsetsBelowIt) {
    // Comb one byte column at a time; only offsets 0, 2, 4 and 6 may count.
    const int height = 480, scored_lines = 233;
    // The divisor takes the row size as given, 7, not the 4 samples scored: 233 x 510 x 1000 / (7
    // x 480) = 35366. The 233 lines are (480 - 14) / 2.
    const int comb = static_cast<int>(int64_t{scored_lines} * 510 * 1000 / (7 * height));
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        Frame frame = MakeFrame(7, height, 8, [](int, int) { return 50; });
        // Overwrites a single byte column of the flat frame, so whatever score appears comes from
        // that column alone.
        for (int y = 0; y < height; ++y) frame.bytes[static_cast<size_t>(y) * 8 + column] = y % 2 ? 0 : 255;
        const int expected = column % 2 == 0 && column < 7 ? comb : 0;
        EXPECT_EQ(RunFrame(frame, 0), (Scores{expected, expected}));
    }
}

TEST_P(WeaveCombExamples, ZeroAreaGivesZeroWithoutReading) {
    const GuardedBlock nothing(0, true);
    // A zero or negative size must return before the division by the area as well as before the
    // first read.
    for (auto [row_size, height] : {std::pair{0, 480}, {1440, 0}, {0, 0}, {-4, 480}}) {
        SCOPED_TRACE(testing::Message() << "row " << row_size << " height " << height);
        EXPECT_EQ(Run(nothing.Unreadable(), nothing.Unreadable(), row_size, height, 1440, 0), (Scores{0, 0}));
    }
}

TEST_P(WeaveCombExamples, FramesBeyond8KUse64BitSums) {
    // 7680x4320 YUY2: 2153 x 7680 positions at 510 each pass 2^31 in both sums.
    const Frame frame = MakeFrame(15360, 4320, 15360, Alternating255);
    // The sum here is 2153 x 7680 x 510 = 8432870400, beyond even unsigned 32 bits, yet the score
    // is only 127086.
    const int full = FullComb(4320);
    EXPECT_EQ(RunFrame(frame, 0), (Scores{full, full}));
}

TEST_P(WeaveCombExamples, AreaBeyond32BitsUses64BitDivisor) {
    // Pitch 0 makes every line of a field the same line: a frame of 65536 x
    // 32770 bytes (just past 2^31) alternating 255/0 from two lines of memory.
    const int row_size = 65536, height = 32770;
    // Two vectors stand in for the two fields, since with pitch 0 a bottom field one pitch below
    // the top would be the same line.
    const std::vector<uint8_t> top(row_size, 255), bottom(row_size, 0);
    const int full = FullComb(height);
    EXPECT_EQ(Run(top.data(), bottom.data(), row_size, height, 0, 0), (Scores{full, full}));
}

// Both routines are held to the same literal numbers rather than to each other, so an error they
// shared would still fail.
INSTANTIATE_TEST_SUITE_P(All, WeaveCombExamples,
                         ::testing::Values(PairRoutine{"WeaveComb", &WeaveComb},
                                           PairRoutine{"WeaveCombReference", &WeaveCombReference}),
                         [](const auto& info) { return info.param.name; });

// A frame as its own next frame: columns 0 and 3 of the fused pass are the
// frame's top over bottom and bottom over top, the examples' two results.
// The planar passes read the same luma, one sample a byte.
class WeaveCombFusedExamples : public ::testing::TestWithParam<FusedLevel> {
protected:
    void SetUp() override {
        // The parameter list holds every level built, and running one the CPU lacks would hit an
        // illegal instruction. A skip in SetUp keeps the test body from running.
        if (!CompilerSaysCpuHas(GetParam().level)) GTEST_SKIP() << "this CPU lacks " << GetParam().name;
    }
    Scores RunFrame(const Example& e) const {
        const bool planar = GetParam().layout == LumaLayout::kPlanar;
        // Sample i takes the luma of YUY2 offset 2i, and the pitch leaves at least one junk byte
        // after each line. The scores expected are the same, so a planar pass has to divide by
        // twice its width: the spike, one sample wide, still gives 30000 / (2 x 16) = 937.
        const Frame frame = planar ? MakePlanarFrame(e.row_size / 2, e.height, e.pitch / 2 + 1,
                                                     [&](int y, int i) { return e.luma(y, 2 * i); })
                                   : MakeFrame(e.row_size, e.height, e.pitch, e.luma);
        int scores[10];
        for (int& s : scores) s = -7;
        GetParam().function(scores, frame.Top(), frame.Top(), frame.row_size, frame.height, frame.pitch, e.threshold);
        // A fused pass finds both fields from the frame pointer and cannot be handed them swapped,
        // so an exchanged example swaps the columns read instead.
        return e.exchanged ? Scores{scores[3], scores[0]} : Scores{scores[0], scores[3]};
    }
};

TEST_P(WeaveCombFusedExamples, WorkedExamplesAndListedValues) {
    for (const Example& e : Examples()) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(RunFrame(e), e.expected);
    }
}

// Instantiated from the full list, so levels this CPU lacks show up as skipped instead of
// vanishing from the report.
INSTANTIATE_TEST_SUITE_P(Levels, WeaveCombFusedExamples, ::testing::ValuesIn(FusedLevels()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vantrice_test
