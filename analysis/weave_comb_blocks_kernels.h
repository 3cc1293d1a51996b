// The block passes behind WeaveCombBlocks, one pair per instruction set,
// each instantiated from weave_comb_fused_pass.h beside the fused passes but
// in translation units of their own, which only the block entry links in:
// the plugins, which measure no blocks, carry none of them. Each gives
// exactly the scores and sums of its layout's reference and reads no byte
// that the reference does not read; each may run only on a CPU that has its
// instruction set.
#pragma once

#include <cstdint>

#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused_kernels.h"

using BlockPasses = LayoutPasses<WeaveCombBlocksFunction>;

// The plain passes: the references.
extern const BlockPasses kBlockPassesPlain;
#if defined(__i386__) || defined(__x86_64__)
extern const BlockPasses kBlockPassesSse2;
extern const BlockPasses kBlockPassesAvx2;
extern const BlockPasses kBlockPassesAvx512bw;
#endif
#if defined(__aarch64__)
extern const BlockPasses kBlockPassesNeon;
#endif

// The block pass of a level (the plain one for a level this build lacks).
WeaveCombBlocksFunction WeaveCombBlocksOf(LumaLayout layout, WeaveCombLevel level);
