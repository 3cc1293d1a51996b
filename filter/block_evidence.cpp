#include "filter/block_evidence.h"

#include "analysis/weave_comb_blocks.h"
#include "filter/comb_meter_core.h"

namespace {

// A block's score from its sum: sum x 1000 / (its YUY2 row bytes x its
// frame lines), as WeaveCombScores has it. Full blocks, nearly all of them,
// divide by 64 x 32, a shift.
uint32_t BlockScore(uint32_t sum, int64_t area) {
    if (area == 2 * kBlockSamples * 2 * kBlockFieldLines) return static_cast<uint32_t>(uint64_t{sum} * 1000 >> 11);
    return static_cast<uint32_t>(int64_t{sum} * 1000 / area);
}
static_assert(2 * kBlockSamples * 2 * kBlockFieldLines == 1 << 11);

// The log columns of weaves that are one when frames n and n+1 are one
// picture (Nt = Ct, Nb = Cb): 0 Ct/Cb, 1 Ct/Nb, 2 Nt/Cb; 3 Cb/Ct, 4 Cb/Nt,
// 5 Nb/Ct; 6 Ct/Nt, 9 Nt/Ct; 7 Nb/Cb, 8 Cb/Nb.
struct StillAlike {
    int count;
    int column[3];
};
constexpr StillAlike kStillAlike[] = {{3, {0, 1, 2}}, {3, {3, 4, 5}}, {2, {6, 9}}, {2, {7, 8}}};

}  // namespace

FrameBlockEvidence StrongestBlocks(const uint32_t* block_sums, int width, int height) {
    FrameBlockEvidence kept;
    const BlockGrid grid = BlockGridOf(width, height);
    if (grid.columns > 65536 || grid.rows > 65536) return kept;  // no frame is that large
    uint32_t kept_spread[kKeptBlocks] = {};
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            const uint32_t* sums = block_sums + (static_cast<int64_t>(row) * grid.columns + column) * 10;
            const BlockArea area = BlockAreaOf(width, height, column, row);
            // A sliver of a block at the frame's edge (a field line or two
            // left over) scores a few samples' sums: its grain alone spreads
            // more than anything moving in a whole block.
            if (4 * area.field_lines < kBlockFieldLines || 4 * area.samples < kBlockSamples) continue;
            const int64_t divisor = int64_t{2} * area.samples * 2 * area.field_lines;
            uint32_t spread = 0;
            for (const StillAlike& group : kStillAlike) {
                uint32_t low = sums[group.column[0]], high = low;
                for (int i = 1; i < group.count; ++i) {
                    const uint32_t s = sums[group.column[i]];
                    low = s < low ? s : low;
                    high = s > high ? s : high;
                }
                // Scores keep the sums' order, so the spread is that of the extremes.
                if (high != low) {
                    const uint32_t d = BlockScore(high, divisor) - BlockScore(low, divisor);
                    spread = d > spread ? d : spread;
                }
            }
            if (spread == 0) continue;
            int at = kept.count;
            while (at > 0 && kept_spread[at - 1] < spread) --at;
            if (at == kKeptBlocks) continue;
            const int last = kept.count < kKeptBlocks ? kept.count : kKeptBlocks - 1;
            for (int i = last; i > at; --i) {
                kept.block[i] = kept.block[i - 1];
                kept_spread[i] = kept_spread[i - 1];
            }
            BlockEvidence& b = kept.block[at];
            b.column = static_cast<uint16_t>(column);
            b.row = static_cast<uint16_t>(row);
            for (int c = 0; c < 10; ++c) b.score[c] = BlockScore(sums[c], divisor);
            kept_spread[at] = spread;
            if (kept.count < kKeptBlocks) ++kept.count;
        }
    return kept;
}

int CombMeterCore::BlockSumCount(const FrameView& frame) {
    return BlockGridOf(LumaSamples(frame.layout, frame.row_size), frame.height).Count() * 10;
}

bool CombMeterCore::ScoreBlocks(const FrameView& current, const FrameView& next, int (&scores)[10],
                                uint32_t* block_sums, FrameBlockEvidence& evidence) const {
    if (!SameGeometry(current, next)) return false;
    WeaveCombBlocks(current.layout, scores, block_sums, current.data, next.data, current.row_size, current.height,
                    current.pitch, threshold);
    evidence = StrongestBlocks(block_sums, LumaSamples(current.layout, current.row_size), current.height);
    return true;
}
