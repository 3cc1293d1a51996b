// The block passes follow the fused passes' level: whatever level those run
// (chosen on their first call, or forced), the blocks run its passes too.
#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_blocks_kernels.h"
#include "analysis/weave_comb_dispatch.h"

const BlockPasses kBlockPassesPlain{&WeaveCombBlocksReference, &WeaveCombBlocksPlanarReference};

WeaveCombBlocksFunction WeaveCombBlocksOf(LumaLayout layout, WeaveCombLevel level) {
    switch (level) {
#if defined(__i386__) || defined(__x86_64__)
        case WeaveCombLevel::kSse2: return kBlockPassesSse2.Of(layout);
        case WeaveCombLevel::kAvx2: return kBlockPassesAvx2.Of(layout);
        case WeaveCombLevel::kAvx512bw: return kBlockPassesAvx512bw.Of(layout);
#endif
#if defined(__aarch64__)
        case WeaveCombLevel::kNeon: return kBlockPassesNeon.Of(layout);
#endif
        default: return kBlockPassesPlain.Of(layout);
    }
}

void WeaveCombBlocks(LumaLayout layout, int* scores, uint32_t* block_sums, const uint8_t* current,
                     const uint8_t* next, int row_size, int height, int pitch, int threshold) {
    WeaveCombBlocksOf(layout, WeaveCombActiveLevel())(scores, block_sums, current, next, row_size, height, pitch,
                                                      threshold);
}
