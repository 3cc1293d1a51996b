// The block pass of every level and layout, called directly, against the
// block reference of its layout: the same ten frame scores and the same ten
// sums in every block, on random and structured pictures at the thresholds,
// row sizes, heights and pitches that matter, and no byte read that the
// reference does not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_blocks_kernels.h"
#include "analysis/weave_comb_dispatch.h"
#include "tests/analysis/cpu_levels.h"
#include "tests/analysis/test_frames.h"
#include "tests/analysis/test_pictures.h"

#if defined(__i386__) || defined(__x86_64__)
extern const BlockPasses kBlockPassesAvx512bwEmulated;
#endif

namespace vantrice_test {
namespace {

struct BlockLevel {
    std::string name;  // level and layout, e.g. "avx2_planar"
    WeaveCombLevel level;
    LumaLayout layout;
    WeaveCombBlocksFunction function;
};

void PrintTo(const BlockLevel& level, std::ostream* os) { *os << level.name; }

std::string NameOf(WeaveCombLevel level, LumaLayout layout) {
    return std::string(WeaveCombLevelName(level)) + (layout == LumaLayout::kPlanar ? "_planar" : "_yuy2");
}

// Every vector level this build has, whether or not this CPU has it, each
// through its own table: the plain level is the reference itself.
std::vector<BlockLevel> BlockLevels() {
    const std::pair<WeaveCombLevel, const BlockPasses*> tables[] = {
#if defined(__i386__) || defined(__x86_64__)
        {WeaveCombLevel::kSse2, &kBlockPassesSse2},
        {WeaveCombLevel::kAvx2, &kBlockPassesAvx2},
        {WeaveCombLevel::kAvx512bw, &kBlockPassesAvx512bw},
#endif
#if defined(__aarch64__)
        {WeaveCombLevel::kNeon, &kBlockPassesNeon},
#endif
    };
    std::vector<BlockLevel> levels;
    for (LumaLayout layout : {LumaLayout::kYuy2, LumaLayout::kPlanar})
        for (const auto& [level, passes] : tables)
            levels.push_back({NameOf(level, layout), level, layout, passes->Of(layout)});
    return levels;
}

WeaveCombBlocksFunction ReferenceOf(LumaLayout layout) {
    return layout == LumaLayout::kPlanar ? &WeaveCombBlocksPlanarReference : &WeaveCombBlocksReference;
}

// The pass on frames at `current` and `next` against the reference on
// `expected_current` and `expected_next` (the same luma), at each threshold:
// every output written over junk, nothing past the last block.
template <size_t N>
void ExpectSameAsReference(const BlockLevel& level, const uint8_t* expected_current, const uint8_t* expected_next,
                           int expected_pitch, const uint8_t* current, const uint8_t* next, int row, int height,
                           int pitch, const int (&thresholds)[N]) {
    const BlockGrid grid = BlockGridOf(LumaSamples(level.layout, row), height);
    const size_t count = static_cast<size_t>(grid.Count()) * 10;
    for (int threshold : thresholds) {
        int want[10], got[10];
        std::vector<uint32_t> want_sums(count + 1, 0xDEADBEEF), got_sums(count + 1, 0xFEEDF00D);
        ReferenceOf(level.layout)(want, want_sums.data(), expected_current, expected_next, row, height, expected_pitch,
                                  threshold);
        for (int& s : got) s = -7;
        level.function(got, got_sums.data(), current, next, row, height, pitch, threshold);
        const auto where = [&] {
            return testing::Message() << level.name << ", row " << row << " height " << height << " pitch " << pitch
                                      << " threshold " << threshold;
        };
        for (int c = 0; c < 10; ++c) ASSERT_EQ(got[c], want[c]) << where() << ": frame column " << c;
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(got_sums[i], want_sums[i]) << where() << ": block " << (i / 10) % grid.columns << ","
                                                 << i / 10 / grid.columns << " column " << i % 10;
        ASSERT_EQ(got_sums[count], 0xFEEDF00D) << where() << ": written past the last block";
    }
}

// Two frames of one kind of picture in the layout.
struct Frames {
    Frame current, next;
};

Frames MakeFrames(LumaLayout layout, Picture picture, int row, int height, int pitch, uint32_t seed) {
    const int positions = Positions(layout, row);
    return {FrameOf(layout, MakeLuma(picture, positions, height, seed), row, height, pitch, seed + 2),
            FrameOf(layout, MakeLuma(picture, positions, height, seed + 1), row, height, pitch, seed + 3)};
}

template <size_t N>
void ExpectSameAsReference(const BlockLevel& level, const Frames& f, int row, int height, int pitch,
                           const int (&thresholds)[N]) {
    ExpectSameAsReference(level, f.current.Top(), f.next.Top(), pitch, f.current.Top(), f.next.Top(), row, height,
                          pitch, thresholds);
}

class WeaveCombBlocksLevels : public ::testing::TestWithParam<BlockLevel> {
protected:
    void SetUp() override {
        if (!CompilerSaysCpuHas(GetParam().level)) GTEST_SKIP() << "this CPU lacks " << GetParam().name;
    }
    LumaLayout layout() const { return GetParam().layout; }
    // The row argument of a line of `samples` luma samples.
    int RowOf(int samples) const { return layout() == LumaLayout::kPlanar ? samples : 2 * samples; }
};

// The heights around one, two and three rows of blocks (16 scored lines
// from a height of 45, 32 from 77), the last group of lines short or not.
const int kHeights[] = {0, 14, 15, 16, 17, 19, 21, 45, 46, 47, 48, 77, 78, 79, 80};

TEST_P(WeaveCombBlocksLevels, EveryRowSizeUpTo200AtTheBlockRowEdges) {
    uint32_t seed = 1;
    for (int row = 0; row <= 200; ++row)
        for (int height : kHeights) {
            const Picture picture = kPictures[seed % std::size(kPictures)];
            // Pitch equal to the row, at every threshold; and wider by an odd amount.
            seed += 4;
            const Frames f = MakeFrames(layout(), picture, row, height, row, seed);
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(GetParam(), f, row, height, row, kThresholds));
            const int pitch = row + 1 + static_cast<int>(seed % 37);
            const Frames g = MakeFrames(layout(), picture, row, height, pitch, seed + 2);
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(GetParam(), g, row, height, pitch, kFewThresholds));
        }
}

TEST_P(WeaveCombBlocksLevels, WideRows) {
    // Rows up to twice UHD's, each of whole blocks, one sample more, or one
    // block more.
    uint32_t seed = 3;
    for (int samples : {1023, 1024, 1025, 1056, 2047, 2048, 2049, 2080, 4095, 4096, 4097, 4129})
        for (int extra : {0, 1}) {
            // YUY2 rows of an odd byte count end on a luma byte.
            const int row = RowOf(samples) - (layout() == LumaLayout::kYuy2 ? extra : 0);
            const int height = 48 + extra;
            const int pitch = row + 3 + extra * 60;
            const Picture picture = kPictures[seed++ % std::size(kPictures)];
            const Frames f = MakeFrames(layout(), picture, row, height, pitch, seed);
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(GetParam(), f, row, height, pitch, kFewThresholds));
        }
}

TEST_P(WeaveCombBlocksLevels, VideoFramesOfEveryPictureKind) {
    for (auto [samples, height] : {std::pair{720, 480}, {720, 576}, {352, 288}, {1920, 1080}, {3840, 2160}})
        for (Picture picture : kPictures) {
            if (samples == 3840 && picture != Picture::kRampWithNoise) continue;
            SCOPED_TRACE(testing::Message() << "picture " << static_cast<int>(picture));
            const int row = RowOf(samples);
            const int pitch = (row + 63) / 64 * 64;
            const Frames f = MakeFrames(layout(), picture, row, height, pitch, 100 + samples);
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(GetParam(), f, row, height, pitch, kFewThresholds));
        }
}

TEST_P(WeaveCombBlocksLevels, ReadsNoByteTheReferenceDoesNotRead) {
    const int thresholds[] = {0, 3};
    std::vector<int> rows;
    for (int r = 1; r <= 140; ++r) rows.push_back(r);
    for (int r : {255, 256, 257, 1439, 1440, 2047, 2048, 2049}) rows.push_back(r);
    uint32_t seed = 1;
    for (Fence fence : {Fence::kAfterLastByte, Fence::kBeforeFirstByte, Fence::kAfterEachLine, Fence::kBeforeEachLine})
        for (int row : rows)
            for (int height : {0, 14, 15, 16, 17, 46, 47, 48}) {
                const int pitch =
                    FencesEachLine(fence) ? 2 * static_cast<int>(PageSize()) : row + static_cast<int>(seed % 3) * 7;
                seed += 3;
                const Picture picture = kPictures[seed % std::size(kPictures)];
                const Luma current = MakeLuma(picture, Positions(layout(), row), height, seed);
                const Luma next = MakeLuma(picture, Positions(layout(), row), height, seed + 1);
                const Frame expected_current = FrameOf(layout(), current, row, height, row + 1, seed);
                const Frame expected_next = FrameOf(layout(), next, row, height, row + 1, seed + 1);
                const GuardedFrame c(layout(), current, row, height, pitch, fence, seed);
                const GuardedFrame n(layout(), next, row, height, pitch, fence, seed + 1000);
                SCOPED_TRACE(testing::Message() << "fence " << static_cast<int>(fence));
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(GetParam(), expected_current.Top(),
                                                              expected_next.Top(), row + 1, c.frame(), n.frame(), row,
                                                              height, pitch, thresholds));
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, WeaveCombBlocksLevels, ::testing::ValuesIn(BlockLevels()),
                         [](const auto& info) { return info.param.name; });

#if defined(__i386__) || defined(__x86_64__)
// The AVX-512BW block passes' own source on SIMDe's portable intrinsics.
INSTANTIATE_TEST_SUITE_P(
    Emulated, WeaveCombBlocksLevels,
    ::testing::Values(BlockLevel{"avx512bw_yuy2", WeaveCombLevel::kPlain, LumaLayout::kYuy2,
                                 kBlockPassesAvx512bwEmulated.yuy2},
                      BlockLevel{"avx512bw_planar", WeaveCombLevel::kPlain, LumaLayout::kPlanar,
                                 kBlockPassesAvx512bwEmulated.planar}),
    [](const auto& info) { return info.param.name; });
#endif

// The entry runs the block pass of the level the fused passes run, and
// WeaveCombBlocksOf gives each level's own.
TEST(WeaveCombBlocksDispatch, EntryFollowsTheFusedLevel) {
    const WeaveCombLevel before = WeaveCombActiveLevel();
    const Frames f = MakeFrames(LumaLayout::kYuy2, Picture::kRandom, 1440, 100, 1440, 9);
    for (const BlockLevel& l : BlockLevels()) {
        if (!CompilerSaysCpuHas(l.level)) continue;
        EXPECT_EQ(WeaveCombBlocksOf(l.layout, l.level), l.function) << l.name;
        ASSERT_TRUE(ForceWeaveCombLevel(l.level));
        const BlockGrid grid = BlockGridOf(720, 100);
        std::vector<uint32_t> want(static_cast<size_t>(grid.Count()) * 10), got(want.size());
        int want_scores[10], got_scores[10];
        WeaveCombBlocksReference(want_scores, want.data(), f.current.Top(), f.next.Top(), 1440, 100, 1440, 2);
        WeaveCombBlocks(LumaLayout::kYuy2, got_scores, got.data(), f.current.Top(), f.next.Top(), 1440, 100, 1440,
                        2);
        EXPECT_EQ(got, want) << l.name;
    }
    EXPECT_EQ(WeaveCombBlocksOf(LumaLayout::kPlanar, WeaveCombLevel::kPlain), &WeaveCombBlocksPlanarReference);
    ForceWeaveCombLevel(before);
}

}  // namespace
}  // namespace vantrice_test
