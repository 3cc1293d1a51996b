// The blocks kept of a frame request: the choice among block sums, their
// scores, and the core's one sweep that gives them beside the ten scores.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/weave_comb_blocks.h"
#include "filter/block_evidence.h"
#include "filter/comb_meter_core.h"
#include "tools/report/block_log.h"

namespace {

// Block sums of a grid, all alike but those set.
struct Sums {
    BlockGrid grid;
    std::vector<uint32_t> sums;

    Sums(int width, int height, uint32_t fill) : grid(BlockGridOf(width, height)) {
        sums.assign(static_cast<size_t>(grid.Count()) * 10, fill);
    }
    uint32_t* Block(int column, int row) { return &sums[(static_cast<size_t>(row) * grid.columns + column) * 10]; }
};

TEST(StrongestBlocks, LargestSpreadFirstEarlierAmongEquals) {
    // 150 x 100: 5 x 3 blocks, the last column 22 samples wide, the last row
    // 11 field lines high.
    Sums s(150, 100, 500);
    ASSERT_EQ(s.grid.columns, 5);
    ASSERT_EQ(s.grid.rows, 3);
    // Full blocks divide by 64 x 32 = 2048; the last column's by 44 x 32,
    // the last row's by 64 x 22 = 1408.
    s.Block(3, 0)[2] = 500 + 2048;  // spread 1000
    s.Block(1, 0)[7] = 500 + 4096;  // spread 2000
    s.Block(0, 1)[0] = 500 + 2048;  // spread 1000, after (3, 0)
    s.Block(2, 2)[9] = 0;           // spread 355: 500 x 1000 / 1408
    s.Block(4, 0)[5] = 500 + 1024;  // spread 727: 1524 x 1000 / 1408 - 355
    s.Block(2, 0)[1] = 501;         // 500 and 501 score alike: no spread
    const FrameBlockEvidence kept = StrongestBlocks(s.sums.data(), 150, 100);
    ASSERT_EQ(kept.count, 4);
    const int want[4][2] = {{1, 0}, {3, 0}, {0, 1}, {4, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kept.block[i].column, want[i][0]) << i;
        EXPECT_EQ(kept.block[i].row, want[i][1]) << i;
    }
    // In a full block 500 scores 244, 4596 scores 2244.
    EXPECT_EQ(kept.block[0].score[0], 244u);
    EXPECT_EQ(kept.block[0].score[7], 2244u);
    EXPECT_EQ(kept.block[3].score[0], 500u * 1000 / (44 * 32));
    EXPECT_EQ(kept.block[3].score[5], 1524u * 1000 / (44 * 32));
}

TEST(StrongestBlocks, TheSpreadOfScoresOverEachBlocksOwnArea) {
    // The same sums in a full block and in the corner block (22 samples by
    // 11 lines): the small block's scores differ by more.
    Sums s(150, 100, 0);
    s.Block(0, 0)[4] = 1000;
    s.Block(4, 2)[4] = 1000;
    const FrameBlockEvidence kept = StrongestBlocks(s.sums.data(), 150, 100);
    ASSERT_EQ(kept.count, 2);
    EXPECT_EQ(kept.block[0].column, 4);
    EXPECT_EQ(kept.block[0].row, 2);
    EXPECT_EQ(kept.block[0].score[4], 1000u * 1000 / (44 * 22));
    EXPECT_EQ(kept.block[1].score[4], 1000u * 1000 / 2048);
}

TEST(StrongestBlocks, NoneFromAFrameWithoutSpreadOrWithoutBlocks) {
    Sums still(720, 480, 2048);
    EXPECT_EQ(StrongestBlocks(still.sums.data(), 720, 480).count, 0);
    // Sums apart by less than a score's step: both score 1000.
    still.Block(3, 3)[6] = 2049;
    EXPECT_EQ(StrongestBlocks(still.sums.data(), 720, 480).count, 0);
    EXPECT_EQ(StrongestBlocks(nullptr, 720, 14).count, 0);
    EXPECT_EQ(StrongestBlocks(nullptr, 0, 480).count, 0);
}

// The report reads the block files without the analysis library: its grid
// must be the one the pass measures.
TEST(StrongestBlocks, TheReportsGridIsThePasses) {
    for (int width : {-1, 0, 1, 31, 32, 33, 352, 720, 1920, 3840})
        for (int height = -1; height < 140; ++height) {
            const BlockGrid pass = BlockGridOf(width, height);
            const BlockGridShape report = BlockGridShapeOf(width, height);
            EXPECT_EQ(report.columns, pass.columns) << width << "x" << height;
            EXPECT_EQ(report.rows, pass.rows) << width << "x" << height;
        }
}

// YUY2 frames of a still picture (the same in frames n and n+1) on which
// a small object moves: woven from two moments, its field lines comb.
std::vector<uint8_t> StillPictureWithAnObject(int width, int height, int pitch, int object_x, int object_y) {
    std::vector<uint8_t> frame(static_cast<size_t>(pitch) * height, 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& luma = frame[static_cast<size_t>(y) * pitch + 2 * x];
            luma = static_cast<uint8_t>(60 + (x * 7) % 50 + y / 8);
            // The object where the bottom field saw it, beside where the top
            // field did: 12 samples apart.
            const int at = object_x + (y % 2 ? 12 : 0);
            if (x >= at && x < at + 10 && y >= object_y && y < object_y + 24) luma = 235;
        }
    return frame;
}

TEST(CombMeterCoreBlocks, TheSmallCombingObjectIsTheStrongestBlock) {
    const int width = 720, height = 480, pitch = 1472;
    const std::vector<uint8_t> frame = StillPictureWithAnObject(width, height, pitch, 400, 200);
    const FrameView view{frame.data(), pitch, 2 * width, height, LumaLayout::kYuy2};
    const CombMeterCore core(nullptr, 3, 10);
    std::vector<uint32_t> sums(static_cast<size_t>(CombMeterCore::BlockSumCount(view)), 7);
    ASSERT_EQ(sums.size(), 23u * 15 * 10);
    int scores[10], alone[10];
    FrameBlockEvidence evidence;
    ASSERT_TRUE(core.ScoreBlocks(view, view, scores, sums.data(), evidence));
    ASSERT_TRUE(core.Score(view, view, alone));
    for (int c = 0; c < 10; ++c) EXPECT_EQ(scores[c], alone[c]) << c;
    // Frame n as it is (Ct/Cb) combs only at the object: some 22 x 12 of
    // the frame's 720 x 233 scored positions.
    EXPECT_LT(scores[0], 100);
    ASSERT_GE(evidence.count, 1);
    // The object spans samples 400 to 421 (block column 12 and 13), field
    // lines 100 to 111 (scored lines k - 3 = 97 to 108: block row 6).
    const BlockEvidence& top = evidence.block[0];
    EXPECT_TRUE(top.column == 12 || top.column == 13) << top.column;
    EXPECT_EQ(top.row, 6);
    EXPECT_GT(top.score[0], 50 * static_cast<uint32_t>(scores[0]));
    // The still picture's other blocks have nothing to tell.
    for (int i = 0; i < evidence.count; ++i) {
        EXPECT_GE(evidence.block[i].column, 12);
        EXPECT_LE(evidence.block[i].column, 13);
    }
}

TEST(CombMeterCoreBlocks, FramesLaidOutOtherwiseAreNotMeasured) {
    const std::vector<uint8_t> frame(1472 * 480, 100);
    const FrameView current{frame.data(), 1472, 1440, 480, LumaLayout::kYuy2};
    FrameView next = current;
    next.pitch = 1440;
    std::vector<uint32_t> sums(static_cast<size_t>(CombMeterCore::BlockSumCount(current)));
    int scores[10];
    FrameBlockEvidence evidence;
    EXPECT_FALSE(CombMeterCore(nullptr, 0, 10).ScoreBlocks(current, next, scores, sums.data(), evidence));
    // Planar luma: a sample a byte.
    const FrameView planar{frame.data(), 736, 720, 480, LumaLayout::kPlanar};
    EXPECT_EQ(CombMeterCore::BlockSumCount(planar), 23 * 15 * 10);
}

}  // namespace
