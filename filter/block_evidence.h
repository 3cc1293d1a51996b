// The local evidence of one frame request, beside its ten scores: of the
// blocks of the picture (analysis/weave_comb_blocks.h), those whose ten
// scores differ most. A region that combs in one weave and not in another
// stands out there even when it is too small to move the frame's totals.
#pragma once

#include <cstdint>

inline constexpr int kKeptBlocks = 4;

struct BlockEvidence {
    uint16_t column, row;
    uint32_t score[10];  // log column order, normalised as a frame's over the block's area
};

struct FrameBlockEvidence {
    int count = 0;  // strongest first
    BlockEvidence block[kKeptBlocks];
};

// From the sums of a block pass over a frame of `width` luma samples and
// `height` lines: the kKeptBlocks blocks with the largest spread (the
// highest of their ten scores less the lowest), strongest first, the
// earlier block first among equals; a block of no spread is not kept.
FrameBlockEvidence StrongestBlocks(const uint32_t* block_sums, int width, int height);
