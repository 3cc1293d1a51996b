// The fused passes behind WeaveCombFused and WeaveCombFusedPlanar, one pair
// per instruction set, each instantiated from weave_comb_fused_pass.h. Each
// gives exactly the scores of its layout's reference and reads no byte that
// the reference does not read; each may run only on a CPU that has its
// instruction set.
#pragma once

#include <cstdint>

#include "analysis/weave_comb_fused.h"

// An instruction set's passes of one kind, one per layout.
template <class Function>
struct LayoutPasses {
    Function yuy2;
    Function planar;

    constexpr Function Of(LumaLayout layout) const { return layout == LumaLayout::kPlanar ? planar : yuy2; }
};

// An instruction set's fused passes.
using FusedPasses = LayoutPasses<WeaveCombFusedFunction>;

// The plain passes: the references.
extern const FusedPasses kFusedPassesPlain;
#if defined(__i386__) || defined(__x86_64__)
extern const FusedPasses kFusedPassesSse2;
extern const FusedPasses kFusedPassesAvx2;
extern const FusedPasses kFusedPassesAvx512bw;
#endif
#if defined(__aarch64__)
extern const FusedPasses kFusedPassesNeon;
#endif

// The fused passes keep one sum per score, indexed by column. Each weave's
// pair of columns: the pass scores field a against field b and adds a over b
// to column ab, b over a to column ba.
enum FusedField { kCt, kCb, kNt, kNb };
struct FusedPair {
    FusedField a, b;
    int ab, ba;
};
inline constexpr FusedPair kFusedPairs[5] = {
    {kCt, kCb, 0, 3}, {kCt, kNb, 1, 5}, {kNt, kCb, 2, 4}, {kCt, kNt, 6, 9}, {kCb, kNb, 8, 7},
};

// The ten scores from the ten sums (see WeaveCombScores).
void WeaveCombFusedScores(int* scores, const int64_t* sums, int row_size, int height);
