// The fused pass of every level and layout, called directly, against five
// WeaveCombReference calls on YUY2 frames of the same luma: identical ten
// scores on random and structured pictures at every threshold, row size,
// height and pitch that matters, and no byte read that the reference of the
// layout does not read.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "tests/analysis/cpu_levels.h"
#include "tests/analysis/fused_levels.h"
#include "tests/analysis/test_frames.h"
#include "tests/analysis/test_pictures.h"

#if defined(__i386__) || defined(__x86_64__)
#include "analysis/weave_comb_fused_kernels.h"
extern const FusedPasses kFusedPassesAvx512bwEmulated;
#endif

namespace vantrice_test {
namespace {

// The ten columns as the five calls give them, written out apart from the
// pass's own table: column c is the weave over/under.
enum FieldName { kCtop, kCbottom, kNtop, kNbottom };
struct Weave {
    FieldName over, under;
};
const Weave kColumnWeaves[10] = {
    {kCtop, kCbottom}, {kCtop, kNbottom}, {kNtop, kCbottom},    {kCbottom, kCtop},    {kCbottom, kNtop},
    {kNbottom, kCtop}, {kCtop, kNtop},    {kNbottom, kCbottom}, {kCbottom, kNbottom}, {kNtop, kCtop},
};

// The expected scores: one WeaveCombReference call per pair of fields of
// two YUY2 frames, each giving the two columns of its two weaves.
void FiveReferenceCalls(int (&scores)[10], const uint8_t* current, const uint8_t* next, int row_size, int height,
                        int pitch, int threshold) {
    const uint8_t* fields[4] = {current, current + pitch, next, next + pitch};
    bool done[10] = {};
    for (int c = 0; c < 10; ++c) {
        if (done[c]) continue;
        const Weave w = kColumnWeaves[c];
        int reverse = 0;
        while (kColumnWeaves[reverse].over != w.under || kColumnWeaves[reverse].under != w.over) ++reverse;
        WeaveCombReference(scores[c], scores[reverse], fields[w.over], fields[w.under], row_size, height, pitch,
                           threshold);
        done[c] = done[reverse] = true;
    }
}

// Frames n and n+1 of two lumas: their YUY2 frames, which give the expected
// scores, and the frames the pass under test reads at `pitch` (the same
// ones for YUY2).
class FramePair {
public:
    FramePair(LumaLayout layout, const Luma& current, const Luma& next, int row, int height, int pitch, uint32_t seed)
        : FramePair(layout, current, next, row, height, pitch, seed, true) {}

    // Only the YUY2 frames of the expected scores, at a pitch of their own:
    // for a pass that reads frames held elsewhere.
    static FramePair ExpectedOnly(LumaLayout layout, const Luma& current, const Luma& next, int row, int height,
                                  uint32_t seed) {
        return FramePair(layout, current, next, row, height, 0, seed, false);
    }

    const Frame& current() const { return layout_ == LumaLayout::kPlanar ? planar_current_ : yuy2_current_; }
    const Frame& next() const { return layout_ == LumaLayout::kPlanar ? planar_next_ : yuy2_next_; }

    void Expected(int (&scores)[10], int threshold) const {
        FiveReferenceCalls(scores, yuy2_current_.Top(), yuy2_next_.Top(), yuy2_current_.row_size, yuy2_current_.height,
                           yuy2_current_.pitch, threshold);
    }

private:
    FramePair(LumaLayout layout, const Luma& current, const Luma& next, int row, int height, int pitch, uint32_t seed,
              bool under_test)
        : layout_(layout) {
        const int yuy2_row = Yuy2RowSize(layout, row);
        // The pass reads YUY2 frames at its own pitch; the others need only hold the luma.
        const int yuy2_pitch = under_test && layout == LumaLayout::kYuy2 ? pitch : (yuy2_row > 0 ? yuy2_row : 0) + 3;
        yuy2_current_ = FrameOf(LumaLayout::kYuy2, current, yuy2_row, height, yuy2_pitch, seed);
        yuy2_next_ = FrameOf(LumaLayout::kYuy2, next, yuy2_row, height, yuy2_pitch, seed + 1);
        if (under_test && layout == LumaLayout::kPlanar) {
            planar_current_ = FrameOf(layout, current, row, height, pitch, seed + 2);
            planar_next_ = FrameOf(layout, next, row, height, pitch, seed + 3);
        }
    }

    LumaLayout layout_;
    Frame yuy2_current_, yuy2_next_, planar_current_, planar_next_;
};

// The pass on frames at `current` and `next` (in its layout) against the
// five calls on `expected`'s YUY2 frames, at each threshold.
template <size_t N>
void ExpectSameAsFiveCalls(const FusedLevel& level, const FramePair& expected, const uint8_t* current,
                           const uint8_t* next, int row, int height, int pitch, const int (&thresholds)[N]) {
    for (int threshold : thresholds) {
        int want[10], scores[10];
        expected.Expected(want, threshold);
        for (int& s : scores) s = -7;
        level.function(scores, current, next, row, height, pitch, threshold);
        for (int c = 0; c < 10; ++c)
            ASSERT_EQ(scores[c], want[c]) << level.name << " column " << c << ", row " << row << " height " << height
                                          << " pitch " << pitch << " threshold " << threshold;
    }
}

template <size_t N>
void ExpectSameAsFiveCalls(const FusedLevel& level, const FramePair& frames, int row, int height, int pitch,
                           const int (&thresholds)[N]) {
    ExpectSameAsFiveCalls(level, frames, frames.current().Top(), frames.next().Top(), row, height, pitch, thresholds);
}

FramePair MakePictures(LumaLayout layout, Picture picture, int row, int height, int pitch, uint32_t seed) {
    const int positions = Positions(layout, row);
    return FramePair(layout, MakeLuma(picture, positions, height, seed), MakeLuma(picture, positions, height, seed + 1),
                     row, height, pitch, seed + 2);
}

class WeaveCombFusedLevels : public ::testing::TestWithParam<FusedLevel> {
protected:
    void SetUp() override {
        // The compiler's CPU check, not our detection: a detection that loses
        // a level must not lose that level's tests.
        if (!CompilerSaysCpuHas(GetParam().level)) GTEST_SKIP() << "this CPU lacks " << GetParam().name;
    }
    LumaLayout layout() const { return GetParam().layout; }
};

TEST_P(WeaveCombFusedLevels, EveryRowSizeAndHeightUpTo200By40) {
    uint32_t seed = 1;
    for (int row = 0; row <= 200; ++row)
        for (int height = 0; height <= 40; ++height) {
            const Picture picture = kPictures[seed % std::size(kPictures)];
            // Pitch equal to the row, and wider by an odd amount.
            for (int pitch : {row, row + 1 + static_cast<int>(seed % 37)}) {
                seed += 4;
                const FramePair frames = MakePictures(layout(), picture, row, height, pitch, seed);
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsFiveCalls(GetParam(), frames, row, height, pitch, kThresholds));
            }
        }
}

TEST_P(WeaveCombFusedLevels, EveryPictureKindOnVideoRows) {
    // YUY2 rows of 720 and 1920 pixels and one byte more; planar rows of as
    // many samples and one more.
    const int rows[] = {1440, 1441, 3840, 7680};
    for (Picture picture : kPictures)
        for (int yuy2_row : rows)
            for (int height : {480, 481}) {
                SCOPED_TRACE(testing::Message() << "picture " << static_cast<int>(picture));
                const int row = layout() == LumaLayout::kPlanar ? yuy2_row / 2 + yuy2_row % 2 : yuy2_row;
                const int pitch = (row + 63) / 64 * 64;
                const uint32_t seed = 100 + row + height;
                const FramePair frames = MakePictures(layout(), picture, row, height, pitch, seed);
                // Every threshold where the reference calls take least time.
                if (yuy2_row < 3840) {
                    ASSERT_NO_FATAL_FAILURE(ExpectSameAsFiveCalls(GetParam(), frames, row, height, pitch, kThresholds));
                    // A repeated frame, as pulldown gives: the cross-frame weaves equal the frame's own.
                    const Luma luma = MakeLuma(picture, Positions(layout(), row), height, seed);
                    const FramePair repeated(layout(), luma, luma, row, height, pitch, seed);
                    ASSERT_NO_FATAL_FAILURE(ExpectSameAsFiveCalls(GetParam(), repeated, repeated.current().Top(),
                                                                  repeated.current().Top(), row, height, pitch,
                                                                  kFewThresholds));
                } else {
                    ASSERT_NO_FATAL_FAILURE(
                        ExpectSameAsFiveCalls(GetParam(), frames, row, height, pitch, kFewThresholds));
                }
            }
}

TEST_P(WeaveCombFusedLevels, FullHdAndUhdFrames) {
    for (auto [yuy2_row, height] : {std::pair{3840, 1080}, {7680, 2160}, {1440, 2160}}) {
        const int row = layout() == LumaLayout::kPlanar ? yuy2_row / 2 : yuy2_row;
        for (int pitch : {row, row + 64}) {
            const int positions = Positions(layout(), row);
            const FramePair frames(layout(), MakeLuma(Picture::kRampWithNoise, positions, height, 7),
                                   MakeLuma(Picture::kRandom, positions, height, 8), row, height, pitch, 9);
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsFiveCalls(GetParam(), frames, row, height, pitch, kFewThresholds));
        }
    }
}


TEST_P(WeaveCombFusedLevels, ReadsNoByteTheReferenceDoesNotRead) {
    // Both kinds of walk (counting every reduced difference, or only those
    // above the threshold) read the same bytes.
    const int thresholds[] = {0, 3};
    std::vector<int> rows;
    for (int r = 1; r <= 200; ++r) rows.push_back(r);
    for (int r : {255, 256, 257, 1439, 1440, 3840}) rows.push_back(r);
    uint32_t seed = 1;
    for (Fence fence : {Fence::kAfterLastByte, Fence::kBeforeFirstByte, Fence::kAfterEachLine, Fence::kBeforeEachLine})
        for (int row : rows)
            for (int height : {0, 14, 15, 16, 17, 18, 19, 24, 41, 480}) {
                if (height == 480 && row % 16 != 0 && row % 16 != 15) continue;
                const int pitch =
                    FencesEachLine(fence) ? 2 * static_cast<int>(PageSize()) : row + static_cast<int>(seed % 3) * 7;
                seed += 3;
                const Picture picture = kPictures[seed % std::size(kPictures)];
                const Luma current = MakeLuma(picture, Positions(layout(), row), height, seed);
                const Luma next = MakeLuma(picture, Positions(layout(), row), height, seed + 1);
                const FramePair expected = FramePair::ExpectedOnly(layout(), current, next, row, height, seed);
                const GuardedFrame c(layout(), current, row, height, pitch, fence, seed);
                const GuardedFrame n(layout(), next, row, height, pitch, fence, seed + 1000);
                SCOPED_TRACE(testing::Message() << "fence " << static_cast<int>(fence));
                ASSERT_NO_FATAL_FAILURE(
                    ExpectSameAsFiveCalls(GetParam(), expected, c.frame(), n.frame(), row, height, pitch, thresholds));
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, WeaveCombFusedLevels, ::testing::ValuesIn(FusedLevels()),
                         [](const auto& info) { return info.param.name; });

#if defined(__i386__) || defined(__x86_64__)
// The AVX-512BW passes' own source built on SIMDe's portable intrinsics
// (tests/analysis/emulated_avx512): they run on every CPU, those without
// AVX-512 too.
INSTANTIATE_TEST_SUITE_P(
    Emulated, WeaveCombFusedLevels,
    ::testing::Values(
        FusedLevel{"avx512bw_yuy2", WeaveCombLevel::kPlain, LumaLayout::kYuy2, kFusedPassesAvx512bwEmulated.yuy2},
        FusedLevel{"avx512bw_planar", WeaveCombLevel::kPlain, LumaLayout::kPlanar,
                   kFusedPassesAvx512bwEmulated.planar}),
    [](const auto& info) { return info.param.name; });
#endif

// The middle thresholds of the table are worth their time only where they
// decide something: on the pictures above each is next to a change of some
// picture's scores, so that a pass that compares wrongly there gives other
// numbers.
TEST(WeaveCombFusedTables, ThresholdsOfTheTablesChangeScores) {
    auto scores = [](Picture picture, int threshold) {
        const FramePair frames = MakePictures(LumaLayout::kYuy2, picture, 720, 64, 720, 5);
        std::vector<int> all(10);
        int ten[10];
        frames.Expected(ten, threshold);
        all.assign(ten, ten + 10);
        return all;
    };
    for (int threshold : kThresholds) {
        if (threshold < 8 || threshold > 253) continue;
        bool changes = false;
        for (Picture picture : kPictures) {
            const std::vector<int> at = scores(picture, threshold);
            changes = changes || at != scores(picture, threshold - 1) || at != scores(picture, threshold + 1);
        }
        EXPECT_TRUE(changes) << "no picture's scores change at threshold " << threshold;
    }
}

// The planar reference against the YUY2 one on frames of the same luma: the
// statement every planar pass is checked by above, seen once on its own.
TEST(WeaveCombFusedTables, PlanarReferenceScoresAsTheYuy2LineOfTheSameLuma) {
    for (int width : {1, 2, 7, 360, 361})
        for (int height : {15, 16, 100}) {
            const FramePair frames = MakePictures(LumaLayout::kPlanar, Picture::kRandom, width, height, width + 5, 3);
            for (int threshold : {0, 5}) {
                int want[10], got[10];
                frames.Expected(want, threshold);
                WeaveCombFusedPlanarReference(got, frames.current().Top(), frames.next().Top(), width, height,
                                              width + 5, threshold);
                for (int c = 0; c < 10; ++c) EXPECT_EQ(got[c], want[c]) << "width " << width << " column " << c;
            }
        }
}

}  // namespace
}  // namespace vantrice_test
