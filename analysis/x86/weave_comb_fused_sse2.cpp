// The SSE2 fused passes (built with -msse2 only).
#include "analysis/weave_comb_fused_pass.h"
#include "analysis/x86/sse2_vector.h"

extern const FusedPasses kFusedPassesSse2 = kFusedPassesOf<Sse2Vector>;
