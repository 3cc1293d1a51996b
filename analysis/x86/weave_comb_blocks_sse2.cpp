// The SSE2 block passes (built with -msse2 only).
#include "analysis/weave_comb_fused_pass.h"
#include "analysis/x86/sse2_vector.h"

extern const BlockPasses kBlockPassesSse2 = kBlockPassesOf<Sse2Vector>;
