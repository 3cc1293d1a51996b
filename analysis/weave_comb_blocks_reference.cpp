// The block passes written for clarity: each block's sums are the
// reference's sums over the block's own positions and lines.
#include "analysis/weave_comb.h"
#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_fused_kernels.h"

namespace {

// step: bytes from one luma sample to the next (2 for YUY2, 1 planar).
void BlocksOf(int* scores, uint32_t* block_sums, const uint8_t* current, const uint8_t* next, int row_size,
              int height, int pitch, int threshold, int step) {
    // The block grid is laid out in luma samples, but the byte bounds below are clipped against
    // row_size, so both units are needed.
    const int width = step == 2 ? LumaSamples(LumaLayout::kYuy2, row_size) : LumaSamples(LumaLayout::kPlanar, row_size);
    const BlockGrid grid = BlockGridOf(width, height);
    const int lines = ScoredFieldLines(height);
    // In FusedField order, so that a pair's a and b index it directly.
    const uint8_t* fields[4] = {current, current + pitch, next, next + pitch};
    int64_t totals[10] = {};
    for (int row = 0; row < grid.rows; ++row) {
        // Scored field lines are numbered from 3, and end_line is exclusive: with 20 scored lines
        // the last is 22, and the bottom row of blocks stops at 23.
        const int first_line = 3 + row * kBlockFieldLines;
        const int end_line = first_line + kBlockFieldLines < lines + 3 ? first_line + kBlockFieldLines : lines + 3;
        for (int column = 0; column < grid.columns; ++column) {
            const int first_byte = column * kBlockSamples * step;
            const int end_byte = first_byte + kBlockSamples * step < row_size ? first_byte + kBlockSamples * step
                                                                               : row_size;
            // Ten sums per block, blocks in row order: with 45 columns, row 2, column 3 starts at
            // (2 * 45 + 3) * 10 = 930.
            uint32_t* sums = block_sums + (static_cast<int64_t>(row) * grid.columns + column) * 10;
            for (const FusedPair& pair : kFusedPairs) {
                int64_t ab, ba;
                WeaveCombSumsReference(ab, ba, fields[pair.a], fields[pair.b], first_byte, end_byte, step, first_line,
                                       end_line, pitch, threshold);
                // Assigned, not added: the five pairs name each of the ten columns once, so
                // block_sums needs no clearing beforehand.
                sums[pair.ab] = static_cast<uint32_t>(ab);
                sums[pair.ba] = static_cast<uint32_t>(ba);
                totals[pair.ab] += ab;
                totals[pair.ba] += ba;
            }
        }
    }
    // Scored as the YUY2 line of the same luma.
    WeaveCombFusedScores(scores, totals, step == 2 ? row_size : 2 * row_size, height);
}

}  // namespace

// Also the fallback of the vector block passes, for rows shorter than one vector column.
void WeaveCombBlocksReference(int* scores, uint32_t* block_sums, const uint8_t* current, const uint8_t* next,
                              int row_size, int height, int pitch, int threshold) {
    BlocksOf(scores, block_sums, current, next, row_size, height, pitch, threshold, 2);
}

void WeaveCombBlocksPlanarReference(int* scores, uint32_t* block_sums, const uint8_t* current, const uint8_t* next,
                                    int width, int height, int pitch, int threshold) {
    // With a step of 1, width serves as both sample count and byte count.
    BlocksOf(scores, block_sums, current, next, width, height, pitch, threshold, 1);
}
