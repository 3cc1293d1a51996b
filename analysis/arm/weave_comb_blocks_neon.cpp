// The NEON block passes of AArch64.
#include "analysis/arm/neon_vector.h"
#include "analysis/weave_comb_fused_pass.h"

extern const BlockPasses kBlockPassesNeon = kBlockPassesOf<NeonVector>;
