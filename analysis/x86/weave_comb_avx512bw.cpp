// AVX-512BW kernel: 32 positions (64 bytes) per vector, 16-bit lanes. The
// plan is that of the AVX2 kernel (see weave_comb_avx2.cpp). Loads are
// masked to the even bytes below row_size, which yields the luma lanes
// without a separate mask and lets the last column end inside the row; the
// masked-off bytes are not read, so they cannot fault.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/weave_comb_kernels.h"

namespace {

constexpr int kVectorBytes = 64;
constexpr int kGroupLines = 16;
constexpr uint64_t kEvenBytes = 0x5555555555555555ull;

#define VANTRICE_INLINE inline __attribute__((always_inline))

VANTRICE_INLINE __m512i Luma(const uint8_t* p, __mmask64 even_bytes) {
    return _mm512_maskz_loadu_epi8(even_bytes, p);
}

// (|diff| + 4) / 8: pmulhrsw by 2^12 is ((x >> 2) + 1) >> 1, the same.
VANTRICE_INLINE __m512i Reduced(__m512i diff) {
    return _mm512_mulhrs_epi16(_mm512_abs_epi16(diff), _mm512_set1_epi16(4096));
}

// sum + d, where d clears the threshold (or always, when not thresholded).
VANTRICE_INLINE __m512i AddCounted(__m512i sum, __m512i d, __m512i threshold, bool thresholded) {
    return thresholded ? _mm512_mask_add_epi16(sum, _mm512_cmpgt_epi16_mask(d, threshold), sum, d)
                       : _mm512_add_epi16(sum, d);
}

// Adds the 16-bit lane sums (each below 2^15) into 64-bit lanes.
VANTRICE_INLINE __m512i Widened(__m512i sum64, __m512i sum16) {
    const __m512i pairs = _mm512_madd_epi16(sum16, _mm512_set1_epi16(1));
    sum64 = _mm512_add_epi64(sum64, _mm512_and_si512(pairs, _mm512_set1_epi64(0xFFFFFFFF)));
    // The maskz form: GCC 12 warns on the plain one's undefined source.
    return _mm512_add_epi64(sum64, _mm512_maskz_srli_epi64(0xFF, pairs, 32));
}

VANTRICE_INLINE int64_t LaneTotal(__m512i v) {
    int64_t lanes[8];
    _mm512_storeu_si512(lanes, v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
}

// Scores `steps` lines of one column; a and b address field line k - 1 of the
// first scored line k.
VANTRICE_INLINE void WalkColumn(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps,
                                __mmask64 even_bytes, bool thresholded, __m512i threshold, __m512i& sum_ab,
                                __m512i& sum_ba) {
    const __m512i a0 = Luma(a, even_bytes), a1 = Luma(a + field_pitch, even_bytes);
    const __m512i b0 = Luma(b, even_bytes), b1 = Luma(b + field_pitch, even_bytes);
    __m512i a_last = Luma(a + 2 * field_pitch, even_bytes);
    __m512i b_last = Luma(b + 2 * field_pitch, even_bytes);
    __m512i pa_prev = _mm512_add_epi16(a0, a1), pa_cur = _mm512_add_epi16(a1, a_last);
    __m512i pb_prev = _mm512_add_epi16(b0, b1), pb_cur = _mm512_add_epi16(b1, b_last);
    __m512i r_cur = _mm512_sub_epi16(pa_cur, pb_cur);
    __m512i t_prev = _mm512_add_epi16(_mm512_sub_epi16(pa_prev, pb_prev), r_cur);
    __m512i ab = _mm512_setzero_si512(), ba = _mm512_setzero_si512();
    a += 3 * field_pitch;
    b += 3 * field_pitch;
    for (int s = 0; s < steps; ++s, a += field_pitch, b += field_pitch) {
        const __m512i a_new = Luma(a, even_bytes), b_new = Luma(b, even_bytes);
        const __m512i pa_next = _mm512_add_epi16(a_last, a_new);
        const __m512i pb_next = _mm512_add_epi16(b_last, b_new);
        const __m512i ua = _mm512_sub_epi16(pa_next, pa_prev);
        const __m512i ub = _mm512_sub_epi16(pb_next, pb_prev);
        const __m512i r_next = _mm512_sub_epi16(pa_next, pb_next);
        const __m512i t_cur = _mm512_add_epi16(r_cur, r_next);
        const __m512i e = _mm512_add_epi16(t_prev, t_cur);
        ab = AddCounted(ab, Reduced(_mm512_add_epi16(e, ub)), threshold, thresholded);
        ab = AddCounted(ab, Reduced(_mm512_add_epi16(e, ua)), threshold, thresholded);
        ba = AddCounted(ba, Reduced(_mm512_sub_epi16(e, ua)), threshold, thresholded);
        ba = AddCounted(ba, Reduced(_mm512_sub_epi16(e, ub)), threshold, thresholded);
        a_last = a_new;
        b_last = b_new;
        pa_prev = pa_cur;
        pa_cur = pa_next;
        pb_prev = pb_cur;
        pb_cur = pb_next;
        r_cur = r_next;
        t_prev = t_cur;
    }
    sum_ab = Widened(sum_ab, ab);
    sum_ba = Widened(sum_ba, ba);
}

VANTRICE_INLINE void WalkGroup(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps, int columns,
                               __mmask64 last_even_bytes, bool thresholded, __m512i threshold, __m512i& sum_ab,
                               __m512i& sum_ba) {
    for (int c = 0; c < columns - 1; ++c)
        WalkColumn(a + c * kVectorBytes, b + c * kVectorBytes, field_pitch, steps, kEvenBytes, thresholded,
                   threshold, sum_ab, sum_ba);
    const int c = columns - 1;
    WalkColumn(a + c * kVectorBytes, b + c * kVectorBytes, field_pitch, steps, last_even_bytes, thresholded,
               threshold, sum_ab, sum_ba);
}

}  // namespace

void WeaveCombAvx512bw(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                       int height, int pitch, int threshold) {
    if (height < 15 || row_size <= 0 || threshold >= 255) {
        // Nothing scored, or nothing can count.
        WeaveCombScores(score_ab, score_ba, 0, 0, row_size, height);
        return;
    }
    const int lines = (height - 15) / 2 + 1;
    const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
    const int last_byte = (row_size - 1) & ~1;
    const int columns = last_byte / kVectorBytes + 1;
    const int last_column_bytes = last_byte - (columns - 1) * kVectorBytes + 1;  // 1 to 63, odd
    const __mmask64 last_even_bytes =
        static_cast<__mmask64>(kEvenBytes & ((uint64_t{1} << last_column_bytes) - 1));
    const bool thresholded = threshold > 0;  // a reduced 0 adds nothing either way
    const __m512i limit = _mm512_set1_epi16(static_cast<short>(thresholded ? threshold : 0));

    __m512i sum_ab = _mm512_setzero_si512(), sum_ba = _mm512_setzero_si512();
    for (int k = 3; k <= lines + 2; k += kGroupLines) {
        const int steps = lines + 3 - k < kGroupLines ? lines + 3 - k : kGroupLines;
        const uint8_t* a = field_a + (k - 1) * field_pitch;
        const uint8_t* b = field_b + (k - 1) * field_pitch;
        if (thresholded)
            WalkGroup(a, b, field_pitch, steps, columns, last_even_bytes, true, limit, sum_ab, sum_ba);
        else
            WalkGroup(a, b, field_pitch, steps, columns, last_even_bytes, false, limit, sum_ab, sum_ba);
    }
    WeaveCombScores(score_ab, score_ba, LaneTotal(sum_ab), LaneTotal(sum_ba), row_size, height);
}
