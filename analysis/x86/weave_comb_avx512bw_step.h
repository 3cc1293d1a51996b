// The arithmetic of one scored line of the AVX-512BW kernel's column walk,
// apart from the loads: shared by the kernel and by the benchmark that times
// this arithmetic alone. Include only where AVX-512BW is enabled.
#pragma once

#include <immintrin.h>

#ifndef VANTRICE_INLINE
#define VANTRICE_INLINE inline __attribute__((always_inline))
#endif

namespace weave_comb_avx512bw {

// sum + (|diff| + 4) / 8 where that clears the threshold (or always, when
// not thresholded). pmulhrsw by 2^12 is ((x >> 2) + 1) >> 1, the same
// reduction. The threshold is tested on |diff| itself, against
// diff_limit = 8 x threshold + 3 (the reduced value exceeds the threshold
// exactly when |diff| does), so that the compare runs beside the multiply
// instead of after it.
VANTRICE_INLINE __m512i AddCounted(__m512i sum, __m512i diff, __m512i diff_limit, bool thresholded) {
    const __m512i magnitude = _mm512_abs_epi16(diff);
    const __m512i scale = _mm512_set1_epi16(4096);
    if (!thresholded) return _mm512_add_epi16(sum, _mm512_mulhrs_epi16(magnitude, scale));
    const __mmask32 counted = _mm512_cmpgt_epi16_mask(magnitude, diff_limit);
    return _mm512_add_epi16(sum, _mm512_maskz_mulhrs_epi16(counted, magnitude, scale));
}

// What a column walk carries from one line k to the next: raw line k + 1,
// P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k) of both fields, and
// W(k) = Sa(k) - Sb(k).
struct Rolling {
    __m512i a_last, pa, sa, b_last, pb, sb, w;
};

// Scores line k from `in` (line k) and the luma of the new field lines
// k + 2, leaving line k + 1's state in `out`.
VANTRICE_INLINE void Advance(__m512i a_new, __m512i b_new, const Rolling& in, Rolling& out, bool thresholded,
                             __m512i threshold, __m512i& ab, __m512i& ba) {
    out.a_last = a_new;
    out.b_last = b_new;
    out.pa = _mm512_add_epi16(in.a_last, out.a_last);
    out.pb = _mm512_add_epi16(in.b_last, out.b_last);
    out.sa = _mm512_add_epi16(in.pa, out.pa);
    out.sb = _mm512_add_epi16(in.pb, out.pb);
    out.w = _mm512_sub_epi16(out.sa, out.sb);
    const __m512i ua = _mm512_sub_epi16(out.sa, in.sa);
    const __m512i ub = _mm512_sub_epi16(out.sb, in.sb);
    const __m512i e = _mm512_add_epi16(in.w, out.w);
    ab = AddCounted(ab, _mm512_add_epi16(e, ub), threshold, thresholded);
    ab = AddCounted(ab, _mm512_add_epi16(e, ua), threshold, thresholded);
    ba = AddCounted(ba, _mm512_sub_epi16(e, ua), threshold, thresholded);
    ba = AddCounted(ba, _mm512_sub_epi16(e, ub), threshold, thresholded);
}

}  // namespace weave_comb_avx512bw
