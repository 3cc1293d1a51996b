// The local evidence of one frame request, beside its ten scores: of the
// blocks of the picture (analysis/weave_comb_blocks.h), those whose weaves
// differ most where a still picture would weave alike. A region that moves
// (combs in one weave and not in another) stands out there even when it is
// too small to move the frame's totals; a still one does not, however much
// fine detail it has.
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
// `height` lines: the kKeptBlocks blocks with the largest spread, strongest
// first, the earlier block first among equals; a block of no spread is not
// kept. The spread is the largest difference between two scores of weaves
// that are one weave when frames n and n+1 are the same picture: Ct/Cb,
// Ct/Nb and Nt/Cb; Cb/Ct, Cb/Nt and Nb/Ct; Ct/Nt and Nt/Ct; Nb/Cb and
// Cb/Nb. (Across those groups a still picture's scores differ by its
// vertical detail alone.)
FrameBlockEvidence StrongestBlocks(const uint32_t* block_sums, int width, int height);
