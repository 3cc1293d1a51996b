// The arithmetic floor of one instruction set's fused pass
// (bench/arithmetic_floor.h): the pass's own line steps, from
// analysis/weave_comb_fused_pass.h, on register-held lines. Include from the
// instruction set's benchmark file only, after its vector type.
#pragma once

#include <cstdint>

#include "analysis/weave_comb_fused_pass.h"
#include "bench/arithmetic_floor.h"

namespace {

template <class V, bool kThresholded>
int64_t FusedArithmetic(int64_t steps, typename V::Vec limit) {
    using Pass = FusedPass<V, LumaLayout::kYuy2>;
    using Vec = typename V::Vec;
    Vec lines[4] = {V::Splat(90), V::Splat(20), V::Splat(60), V::Splat(33)};
    typename Pass::Rolling rolling[4] = {};
    Vec sums[10] = {};
    for (int64_t s = 0; s < steps; ++s) {
        typename Pass::LineSums line[4];
        for (int f = 0; f < 4; ++f) {
            // The empty asm hides the value, so every line is worked out
            // anew, as if just loaded; the mask stands for the load's own.
            asm volatile("" : "+v"(lines[f]));
            line[f] = Pass::Advance(rolling[f], lines[f] & 0x00FF);
        }
        for (const FusedPair& pair : kFusedPairs)
            Pass::template AddPairLine<kThresholded>(line[pair.a], line[pair.b], limit, sums[pair.ab], sums[pair.ba]);
    }
    int64_t total = 0;
    for (const Vec& s : sums) total += V::SumLanes(s);
    return total;
}

template <class V>
int64_t FusedArithmeticFloor(int64_t steps, int threshold) {
    if (threshold > 0) return FusedArithmetic<V, true>(steps, FusedPass<V, LumaLayout::kYuy2>::Limit(threshold));
    return FusedArithmetic<V, false>(steps, typename V::Vec{});
}

}  // namespace
