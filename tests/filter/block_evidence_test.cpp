// The blocks kept of a frame request: the choice among block sums, their
// scores, and the core's one sweep that gives them beside the ten scores.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(StrongestBlocks, NoSliverOfABlockAtTheFramesEdge) {
    // 352 x 240: 11 x 8 blocks, the last row one scored field line high,
    // whose few samples' grain spreads more than a whole block's motion.
    Sums s(352, 240, 0);
    ASSERT_EQ(s.grid.rows, 8);
    ASSERT_EQ(BlockAreaOf(352, 240, 0, 7).field_lines, 1);
    s.Block(5, 7)[4] = 300;   // 300 x 1000 / (64 x 2): spread 2343
    s.Block(5, 3)[4] = 2048;  // spread 1000
    const FrameBlockEvidence kept = StrongestBlocks(s.sums.data(), 352, 240);
    ASSERT_EQ(kept.count, 1);
    EXPECT_EQ(kept.block[0].row, 3);
}

// A still picture weaves alike in each group of weaves that are one weave
// when frames n and n+1 are one picture; between the groups its scores
// differ by its vertical detail, which is no evidence of anything moving.
TEST(StrongestBlocks, TheDetailOfAStillPictureIsNoSpread) {
    Sums s(150, 100, 0);
    const uint32_t still[10] = {9000, 9000, 9000, 9500, 9500, 9500, 2000, 2100, 2100, 2000};
    std::copy(still, still + 10, s.Block(1, 1));
    // A block that moves a little: Ct/Nb apart from Ct/Cb.
    const uint32_t moving[10] = {500, 700, 500, 500, 500, 700, 300, 300, 300, 300};
    std::copy(moving, moving + 10, s.Block(3, 0));
    const FrameBlockEvidence kept = StrongestBlocks(s.sums.data(), 150, 100);
    ASSERT_EQ(kept.count, 1);
    EXPECT_EQ(kept.block[0].column, 3);
    EXPECT_EQ(kept.block[0].row, 0);
    EXPECT_EQ(kept.block[0].score[1], 700u * 1000 / 2048);
    // Each group on its own.
    const int groups[4][2] = {{0, 2}, {3, 5}, {6, 9}, {7, 8}};
    for (const auto& g : groups) {
        Sums one(150, 100, 4096);
        one.Block(2, 1)[g[0]] = 4096 + 2048;
        one.Block(0, 0)[g[1]] = 4096 + 4096;
        const FrameBlockEvidence k = StrongestBlocks(one.sums.data(), 150, 100);
        ASSERT_EQ(k.count, 2) << g[0];
        EXPECT_EQ(k.block[0].column, 0) << g[1];
        EXPECT_EQ(k.block[1].column, 2) << g[0];
    }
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

// A YUY2 frame of a still picture on which a small object moves: woven
// from two moments 12 samples apart, its field lines comb. Fine
// lines (one frame line light, the next dark) fill samples 0 to 191 of
// frame lines 300 to 363, still, combing in every weave of two fields.
std::vector<uint8_t> StillPictureWithAnObject(int width, int height, int pitch, int object_x, int object_y) {
    std::vector<uint8_t> frame(static_cast<size_t>(pitch) * height, 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& luma = frame[static_cast<size_t>(y) * pitch + 2 * x];
            luma = static_cast<uint8_t>(60 + (x * 7) % 50 + y / 8);
            if (x < 192 && y >= 300 && y < 364) luma = y % 2 ? 40 : 200;
            // The object where the bottom field saw it, beside where the top
            // field did.
            const int at = object_x + (y % 2 ? 12 : 0);
            if (x >= at && x < at + 10 && y >= object_y && y < object_y + 24) luma = 235;
        }
    return frame;
}

TEST(CombMeterCoreBlocks, TheSmallCombingObjectIsTheStrongestBlock) {
    const int width = 720, height = 480, pitch = 1472;
    // Frame n+1 sees it 24 samples on: it spans samples 400 to 445 in the
    // two frames (block columns 12 and 13), field lines 100 to 111, which
    // the scored lines k = 98 to 112 read (block rows 5 and 6).
    const std::vector<uint8_t> frame = StillPictureWithAnObject(width, height, pitch, 400, 200);
    const std::vector<uint8_t> next_frame = StillPictureWithAnObject(width, height, pitch, 424, 200);
    const FrameView current{frame.data(), pitch, 2 * width, height, LumaLayout::kYuy2};
    const FrameView next{next_frame.data(), pitch, 2 * width, height, LumaLayout::kYuy2};
    const CombMeterCore core(nullptr, 3, 10);
    std::vector<uint32_t> sums(static_cast<size_t>(CombMeterCore::BlockSumCount(current)), 7);
    ASSERT_EQ(sums.size(), 23u * 15 * 10);
    int scores[10], alone[10];
    FrameBlockEvidence evidence;
    ASSERT_TRUE(core.ScoreBlocks(current, next, scores, sums.data(), evidence));
    ASSERT_TRUE(core.Score(current, next, alone));
    for (int c = 0; c < 10; ++c) EXPECT_EQ(scores[c], alone[c]) << c;
    ASSERT_EQ(evidence.count, 4);
    // Only the object's blocks: the still picture's, its fine lines among
    // them, have nothing to tell. Most of it lies in row 6.
    for (int i = 0; i < evidence.count; ++i) {
        EXPECT_TRUE(evidence.block[i].column == 12 || evidence.block[i].column == 13) << evidence.block[i].column;
        EXPECT_TRUE(evidence.block[i].row == 5 || evidence.block[i].row == 6) << evidence.block[i].row;
    }
    EXPECT_EQ(evidence.block[0].row, 6);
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
