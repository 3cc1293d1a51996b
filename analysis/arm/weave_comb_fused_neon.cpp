// The NEON fused passes of AArch64, where NEON is part of the base architecture.
#include "analysis/arm/neon_vector.h"
#include "analysis/weave_comb_fused_pass.h"

extern const FusedPasses kFusedPassesNeon = kFusedPassesOf<NeonVector>;
