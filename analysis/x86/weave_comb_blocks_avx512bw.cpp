// The AVX-512BW block passes (built with -mavx512f -mavx512bw only).
#include "analysis/weave_comb_fused_pass.h"
#include "analysis/x86/avx512bw_vector.h"

extern const BlockPasses kBlockPassesAvx512bw = kBlockPassesOf<Avx512bwVector>;
