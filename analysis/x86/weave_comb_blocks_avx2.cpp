// The AVX2 block passes (built with -mavx2 only).
#include "analysis/weave_comb_fused_pass.h"
#include "analysis/x86/avx2_vector.h"

extern const BlockPasses kBlockPassesAvx2 = kBlockPassesOf<Avx2Vector>;
