// The block reference: its grid, each block's place in the picture, and
// that the blocks' sums add up to the frame's own scores, exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"
#include "tests/analysis/test_frames.h"
#include "tests/analysis/test_pictures.h"

namespace vantrice_test {
namespace {

// Checks the block layout first, then the reference passes that fill it. The two grid tests work
// from widths, heights and block indexes alone, while the later two run frames through RunBlocks
// for each layout in kLayouts. One of those folds the ten sums of the blocks back into frame
// totals, whose scores must equal the fused reference's; the other changes a single sample and
// looks at which blocks gain sums. A pass receives no buffer length, so its output must be sized
// from BlockGridOf before the call.
TEST(BlockGrid, ColumnsAndRowsOfFrameSizes) {
    struct Case {
        int width, height, columns, rows;
    };
    // Scored field lines: (height - 15) / 2 + 1 from a height of 15.
    const Case cases[] = {
        {0, 480, 0, 0},    {-4, 480, 0, 0},    {720, 14, 0, 0},    {720, 0, 0, 0},      {1, 15, 1, 1},
        {32, 15, 1, 1},    {33, 15, 2, 1},     {64, 45, 2, 1},     {64, 46, 2, 1},      {64, 47, 2, 2},
        {720, 480, 23, 15}, {720, 576, 23, 18}, {352, 288, 11, 9}, {1920, 1080, 60, 34}, {3840, 2160, 120, 68},
    };
    // Columns are the width over 32 and rows the scored lines over 16, both rounded up. A height
    // of 46 gives (46 - 15) / 2 + 1 = 16 lines and one row; 47 gives 17 lines and needs a second.
    for (const Case& c : cases) {
        const BlockGrid grid = BlockGridOf(c.width, c.height);
        EXPECT_EQ(grid.columns, c.columns) << c.width << "x" << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
    }
}

TEST(BlockGrid, AreasCoverTheScoredPositionsOnce) {
    for (auto [width, height] : {std::pair{720, 480}, {33, 47}, {1, 15}, {100, 200}, {1920, 1080}}) {
        const BlockGrid grid = BlockGridOf(width, height);
        int64_t covered = 0;
        for (int row = 0; row < grid.rows; ++row)
            for (int column = 0; column < grid.columns; ++column) {
                const BlockArea area = BlockAreaOf(width, height, column, row);
                EXPECT_GT(area.samples, 0);
                EXPECT_GT(area.field_lines, 0);
                EXPECT_LE(area.samples, kBlockSamples);
                EXPECT_LE(area.field_lines, kBlockFieldLines);
                covered += int64_t{area.samples} * area.field_lines;
            }
        // For 33x47, with 17 scored lines, the four blocks hold 512 + 16 + 32 + 1 = 561 positions,
        // which is 33 * 17.
        EXPECT_EQ(covered, int64_t{width} * ScoredFieldLines(height)) << width << "x" << height;
        // An index one past the grid or below zero must give an extent of exactly zero, not a
        // negative or clipped one.
        EXPECT_EQ(BlockAreaOf(width, height, grid.columns, 0).samples, 0);
        EXPECT_EQ(BlockAreaOf(width, height, 0, grid.rows).field_lines, 0);
        EXPECT_EQ(BlockAreaOf(width, height, -1, 0).samples, 0);
    }
    // The corner block is cut short both ways: 720 - 704 = 16 samples wide and 233 - 224 = 9 field
    // lines high.
    const BlockArea last = BlockAreaOf(720, 480, 22, 14);
    EXPECT_EQ(last.samples, 720 - 22 * 32);
    EXPECT_EQ(last.field_lines, 233 - 14 * 16);
}

using BlocksFunction = void (*)(int*, uint32_t*, const uint8_t*, const uint8_t*, int, int, int, int);

// Keeps the two references of a layout together, so that block results are compared with fused
// scores computed from the same bytes.
struct LayoutPasses {
    LumaLayout layout;
    BlocksFunction blocks;
    WeaveCombFusedFunction fused;
};
const LayoutPasses kLayouts[] = {
    {LumaLayout::kYuy2, &WeaveCombBlocksReference, &WeaveCombFusedReference},
    {LumaLayout::kPlanar, &WeaveCombBlocksPlanarReference, &WeaveCombFusedPlanarReference},
};

// The block reference on two frames: its scores and sums, every output
// written over junk first.
struct BlockResult {
    int scores[10];
    // Ten sums per block, blocks in row-major order: sum i of block (c, r) is at (r * columns + c)
    // * 10 + i.
    std::vector<uint32_t> sums;
};

BlockResult RunBlocks(BlocksFunction blocks, LumaLayout layout, const Frame& current, const Frame& next, int row,
                      int height, int pitch, int threshold) {
    // The grid is measured in luma samples, but a YUY2 row is a byte count, so the row is
    // converted first.
    const BlockGrid grid = BlockGridOf(LumaSamples(layout, row), height);
    BlockResult r;
    // A score the pass fails to write keeps this value, so the caller's comparison can expose it.
    for (int& s : r.scores) s = -7;
    // The extra word at the end is a guard against overruns. It also keeps the vector non-empty
    // when the grid has no blocks.
    r.sums.assign(static_cast<size_t>(grid.Count()) * 10 + 1, 0xDEADBEEF);
    blocks(r.scores, r.sums.data(), current.Top(), next.Top(), row, height, pitch, threshold);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(r.sums.back(), 0xDEADBEEF) << "written past the last block";
    // The guard must go before the sums are folded: its index is a multiple of ten, so it would be
    // added to column 0.
    r.sums.pop_back();
    return r;
}

TEST(WeaveCombBlocksReference, BlocksAddUpToTheFrameScores) {
    // Steps of two leave seed + 1 free for the next frame, so no two frames share a luma seed.
    uint32_t seed = 11;
    for (const LayoutPasses& pass : kLayouts)
        for (int row : {1, 2, 31, 32, 33, 63, 64, 65, 97, 130, 720, 1441})
            for (int height : {0, 14, 15, 16, 17, 46, 47, 48, 79, 80, 81, 200}) {
                if (pass.layout == LumaLayout::kYuy2 && row > 720 && row % 2 == 0) continue;
                const Picture picture = kPictures[seed % std::size(kPictures)];
                const int positions = Positions(pass.layout, row);
                // Padding of 0, 3, 6, 9 or 12 bytes, so pitches both equal to the row and wider
                // than it occur.
                const int pitch = row + static_cast<int>(seed % 5) * 3;
                seed += 2;
                const Frame current = FrameOf(pass.layout, MakeLuma(picture, positions, height, seed), row, height,
                                              pitch, seed);
                const Frame next = FrameOf(pass.layout, MakeLuma(picture, positions, height, seed + 1), row, height,
                                           pitch, seed + 1);
                for (int threshold : kThresholds) {
                    SCOPED_TRACE(testing::Message() << (pass.layout == LumaLayout::kPlanar ? "planar" : "yuy2")
                                                    << " row " << row << " height " << height << " threshold "
                                                    << threshold);
                    int want[10];
                    pass.fused(want, current.Top(), next.Top(), row, height, pitch, threshold);
                    const BlockResult got = RunBlocks(pass.blocks, pass.layout, current, next, row, height, pitch,
                                                      threshold);
                    int64_t totals[10] = {};
                    // The remainder picks the score column whatever the block, and 64-bit totals
                    // leave room for many 32-bit sums.
                    for (size_t i = 0; i < got.sums.size(); ++i) totals[i % 10] += got.sums[i];
                    int from_blocks[10];
                    // The conversion to scores takes a YUY2 row size, so a planar row of 65
                    // samples is passed as 130.
                    WeaveCombFusedScores(from_blocks, totals, Yuy2RowSize(pass.layout, row), height);
                    for (int c = 0; c < 10; ++c) {
                        ASSERT_EQ(got.scores[c], want[c]) << "column " << c;
                        ASSERT_EQ(from_blocks[c], want[c]) << "column " << c;
                    }
                }
            }
}

// A still picture, the same in both frames, flat but for one sample: only
// the blocks whose scored lines read that sample (field line j is read by
// lines k = j - 2 to j + 1) in its column have sums.
TEST(WeaveCombBlocksReference, OneChangedSampleLandsInItsBlocks) {
    const int width = 100, height = 120;  // 4 x 4 blocks: 53 scored lines
    const BlockGrid grid = BlockGridOf(width, height);
    ASSERT_EQ(grid.columns, 4);
    ASSERT_EQ(grid.rows, 4);
    for (const LayoutPasses& pass : kLayouts) {
        const int row = pass.layout == LumaLayout::kPlanar ? width : 2 * width;
        // The points sit on block edges: x = 31 and 32 fall in different columns, and y = 4 and
        // 111 lie near the first and last scored lines.
        for (auto [x, y] : {std::tuple{0, 4}, {31, 10}, {32, 10}, {63, 37}, {64, 38}, {99, 71}, {50, 39}, {70, 40},
                            {5, 104}, {96, 111}}) {
            Luma luma = MakeLuma(Picture::kRandom, width, height, 3);
            // MakeLuma serves here just to size the buffer; its random samples are all
            // overwritten.
            for (auto& s : luma.samples) s = 90;
            luma.samples[static_cast<size_t>(y) * width + x] = 250;
            const Frame frame = FrameOf(pass.layout, luma, row, height, row + 4, 5);
            const BlockResult got = RunBlocks(pass.blocks, pass.layout, frame, frame, row, height, row + 4, 0);
            // Field line j of the frame line y; the scored lines that read it, as block rows.
            const int j = y / 2;
            std::set<std::pair<int, int>> expected;
            // For y = 37, j is 18 and k runs from 16 to 19; k - 3 is then 13 to 16, which touches
            // block rows 0 and 1. For y = 4, j is 2 and only k = 3 is a scored line. Lines that
            // share a block row collapse in the set.
            for (int k = j - 2; k <= j + 1; ++k)
                if (k >= 3 && k - 3 < ScoredFieldLines(height)) expected.insert({x / 32, (k - 3) / 16});
            for (int r = 0; r < grid.rows; ++r)
                for (int c = 0; c < grid.columns; ++c) {
                    const uint32_t* sums = &got.sums[(static_cast<size_t>(r) * grid.columns + c) * 10];
                    // Added in 64 bits, so that ten nonzero 32-bit sums cannot wrap round to zero.
                    uint64_t any = 0;
                    for (int i = 0; i < 10; ++i) any += sums[i];
                    // Checked in both directions: an expected block must have a sum, and every
                    // other block must have none.
                    EXPECT_EQ(any > 0, expected.count({c, r}) > 0)
                        << "sample " << x << "," << y << ": block " << c << "," << r;
                }
        }
    }
}

}  // namespace
}  // namespace vantrice_test
