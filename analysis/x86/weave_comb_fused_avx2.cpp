// The AVX2 fused passes (built with -mavx2 only).
#include "analysis/weave_comb_fused_pass.h"
#include "analysis/x86/avx2_vector.h"

extern const FusedPasses kFusedPassesAvx2 = kFusedPassesOf<Avx2Vector>;
