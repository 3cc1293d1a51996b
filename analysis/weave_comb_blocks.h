// The ten weave sums of one frame request, kept per block of the picture as
// well as for the whole frame: a small region that combs over a still
// picture is drowned in the frame's totals, but stands out in its block.
//
// A block is kBlockSamples luma samples across and kBlockFieldLines scored
// field lines down: block (column, row) holds the positions of luma sample
// index x in [32 column, 32 column + 32) on the scored lines k with
// k - 3 in [16 row, 16 row + 16) (the frame pass scores k = 3, 4, ...; see
// weave_comb.h). The blocks of the last column and row hold what is left.
// Every block has ten sums in log column order (weave_comb_fused.h); the
// frame's ten sums are exactly the blocks' added, so its ten scores follow
// from them (WeaveCombFusedScores).
#pragma once

#include <cstdint>

#include "analysis/weave_comb_fused.h"

inline constexpr int kBlockSamples = 32;
inline constexpr int kBlockFieldLines = 16;

struct BlockGrid {
    int columns = 0;
    int rows = 0;

    int Count() const { return columns * rows; }
};

// The field lines the frame pass scores for a frame height: none below 15.
inline int ScoredFieldLines(int height) { return height < 15 ? 0 : (height - 15) / 2 + 1; }

// The luma samples of a line of `row_size` in the layout (the passes' row
// argument): YUY2 keeps one at every even byte below row_size.
inline int LumaSamples(LumaLayout layout, int row_size) {
    if (row_size <= 0) return 0;
    return layout == LumaLayout::kPlanar ? row_size : (row_size + 1) / 2;
}

// The blocks of a frame `width` luma samples wide and `height` lines high:
// ceil(width / 32) columns by ceil(scored lines / 16) rows; none when
// nothing is scored.
BlockGrid BlockGridOf(int width, int height);

// What one block covers: its samples across and its scored field lines.
struct BlockArea {
    int samples = 0;
    int field_lines = 0;
};
BlockArea BlockAreaOf(int width, int height, int column, int row);

// The shape of every block pass, of either layout: the frame's ten scores
// into `scores`, exactly as the fused pass of the layout gives them, and the
// ten sums of every block into `block_sums`, block (column, row) at
// (row x columns + column) x 10, for the grid of
// BlockGridOf(LumaSamples(layout, row_size), height). A block sum is at most
// 32 x 16 x 2 x 255, so 32 bits hold it.
using WeaveCombBlocksFunction = void (*)(int* scores, uint32_t* block_sums, const uint8_t* current,
                                         const uint8_t* next, int row_size, int height, int pitch, int threshold);

// Plain code for clarity: the reference every faster block pass must match
// bit for bit, for YUY2 and for planar luma.
void WeaveCombBlocksReference(int* scores, uint32_t* block_sums, const uint8_t* current, const uint8_t* next,
                              int row_size, int height, int pitch, int threshold);
void WeaveCombBlocksPlanarReference(int* scores, uint32_t* block_sums, const uint8_t* current, const uint8_t* next,
                                    int width, int height, int pitch, int threshold);

// The block pass of the layout at the level the fused passes run
// (weave_comb_dispatch.h): the frame's scores and every block's sums in one
// sweep over the two frames.
void WeaveCombBlocks(LumaLayout layout, int* scores, uint32_t* block_sums, const uint8_t* current,
                     const uint8_t* next, int row_size, int height, int pitch, int threshold);
