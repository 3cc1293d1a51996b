// The arithmetic of the AVX2 fused pass apart from the loads: shared by the
// pass and by the benchmark that times this arithmetic alone. Include only
// where AVX2 is enabled.
#pragma once

#include <immintrin.h>

#ifndef VANTRICE_INLINE
#define VANTRICE_INLINE inline __attribute__((always_inline))
#endif

namespace weave_comb_fused_avx2 {

// What a column walk carries for one field from line k to the next: luma of
// field line k + 1, P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k).
struct Rolling {
    __m256i last, p, s;
};

// What line k's differences take from one field.
struct LineSums {
    __m256i m, l0, l1;  // M, L(k), L(k+1)
};

// Line k's sums from the luma of field line k + 2; leaves line k + 1's state.
VANTRICE_INLINE LineSums Advance(Rolling& r, __m256i x_new) {
    const __m256i p = _mm256_add_epi16(r.last, x_new);
    const __m256i s = _mm256_add_epi16(r.p, p);
    const LineSums sums{_mm256_add_epi16(r.s, s), _mm256_add_epi16(r.s, r.s), _mm256_add_epi16(s, s)};
    r = {x_new, p, s};
    return sums;
}

// (|diff| + 4) / 8 where that exceeds the threshold: pmulhrsw by 2^12 is
// ((x >> 2) + 1) >> 1, the same reduction. The compare takes the reduced
// value: against |diff| and 8t + 3 (the same test) the pass ran 6-7%
// slower at threshold 3, holding |diff| longer.
VANTRICE_INLINE __m256i Counted(__m256i diff, bool thresholded, __m256i threshold) {
    const __m256i magnitude = _mm256_abs_epi16(diff);
    const __m256i reduced = _mm256_mulhrs_epi16(magnitude, _mm256_set1_epi16(4096));
    return thresholded ? _mm256_and_si256(reduced, _mm256_cmpgt_epi16(reduced, threshold)) : reduced;
}

// Line k of the pair a, b: a over b adds |Ma - Lb(k)| and |Mb - La(k+1)|,
// b over a |Mb - La(k)| and |Ma - Lb(k+1)|, each reduced and counted.
VANTRICE_INLINE void AddPairLine(const LineSums& a, const LineSums& b, bool thresholded, __m256i threshold, __m256i& ab,
                                 __m256i& ba) {
    const __m256i d1 = Counted(_mm256_sub_epi16(a.m, b.l0), thresholded, threshold);
    const __m256i d2 = Counted(_mm256_sub_epi16(b.m, a.l1), thresholded, threshold);
    const __m256i d3 = Counted(_mm256_sub_epi16(b.m, a.l0), thresholded, threshold);
    const __m256i d4 = Counted(_mm256_sub_epi16(a.m, b.l1), thresholded, threshold);
    ab = _mm256_add_epi16(ab, _mm256_add_epi16(d1, d2));
    ba = _mm256_add_epi16(ba, _mm256_add_epi16(d3, d4));
}

}  // namespace weave_comb_fused_avx2
