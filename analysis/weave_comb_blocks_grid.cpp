/*
 * Divides a frame's scored luma into blocks: BlockGridOf rounds the counts up, and BlockAreaOf
 * trims the last column and row to what remains.
 */
#include "analysis/weave_comb_blocks.h"

namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

BlockGrid BlockGridOf(int width, int height) {
    const int lines = ScoredFieldLines(height);
    if (width <= 0 || lines <= 0) return {};
    return {CeilDiv(width, kBlockSamples), CeilDiv(lines, kBlockFieldLines)};
}

BlockArea BlockAreaOf(int width, int height, int column, int row) {
    const BlockGrid grid = BlockGridOf(width, height);
    if (column < 0 || row < 0 || column >= grid.columns || row >= grid.rows) return {};
    // Width 70 makes 3 columns; column 2 keeps 70 - 64 = 6 samples.
    const int samples = width - column * kBlockSamples;
    const int lines = ScoredFieldLines(height) - row * kBlockFieldLines;
    return {samples < kBlockSamples ? samples : kBlockSamples, lines < kBlockFieldLines ? lines : kBlockFieldLines};
}
