// The AVX-512BW fused passes (built with -mavx512f -mavx512bw only).
#include "analysis/weave_comb_fused_pass.h"
#include "analysis/x86/avx512bw_vector.h"

extern const FusedPasses kFusedPassesAvx512bw = kFusedPassesOf<Avx512bwVector>;
