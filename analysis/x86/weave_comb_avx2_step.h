// The arithmetic of one scored line of the AVX2 kernel's column walk, apart
// from the loads: shared by the kernel and by the benchmark that times this
// arithmetic alone. Include only where AVX2 is enabled.
#pragma once

#include <immintrin.h>

#ifndef VANTRICE_INLINE
#define VANTRICE_INLINE inline __attribute__((always_inline))
#endif

namespace weave_comb_avx2 {

// (|diff| + 4) / 8: pmulhrsw by 2^12 is ((x >> 2) + 1) >> 1, the same.
VANTRICE_INLINE __m256i Reduced(__m256i diff) {
    return _mm256_mulhrs_epi16(_mm256_abs_epi16(diff), _mm256_set1_epi16(4096));
}

VANTRICE_INLINE __m256i Counted(__m256i d, __m256i threshold, bool thresholded) {
    return thresholded ? _mm256_and_si256(d, _mm256_cmpgt_epi16(d, threshold)) : d;
}

// What a column walk carries from one line k to the next: raw line k + 1,
// P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k) of both fields, and
// W(k) = Sa(k) - Sb(k).
struct Rolling {
    __m256i a_last, pa, sa, b_last, pb, sb, w;
};

// Scores line k from `in` (line k) and the luma of the new field lines
// k + 2, leaving line k + 1's state in `out`.
VANTRICE_INLINE void Advance(__m256i a_new, __m256i b_new, const Rolling& in, Rolling& out, bool thresholded,
                             __m256i threshold, __m256i& ab, __m256i& ba) {
    out.a_last = a_new;
    out.b_last = b_new;
    out.pa = _mm256_add_epi16(in.a_last, out.a_last);
    out.pb = _mm256_add_epi16(in.b_last, out.b_last);
    out.sa = _mm256_add_epi16(in.pa, out.pa);
    out.sb = _mm256_add_epi16(in.pb, out.pb);
    out.w = _mm256_sub_epi16(out.sa, out.sb);
    const __m256i ua = _mm256_sub_epi16(out.sa, in.sa);
    const __m256i ub = _mm256_sub_epi16(out.sb, in.sb);
    const __m256i e = _mm256_add_epi16(in.w, out.w);
    const __m256i d1 = Counted(Reduced(_mm256_add_epi16(e, ub)), threshold, thresholded);
    const __m256i d2 = Counted(Reduced(_mm256_add_epi16(e, ua)), threshold, thresholded);
    const __m256i d3 = Counted(Reduced(_mm256_sub_epi16(e, ua)), threshold, thresholded);
    const __m256i d4 = Counted(Reduced(_mm256_sub_epi16(e, ub)), threshold, thresholded);
    ab = _mm256_add_epi16(ab, _mm256_add_epi16(d1, d2));
    ba = _mm256_add_epi16(ba, _mm256_add_epi16(d3, d4));
}

}  // namespace weave_comb_avx2
