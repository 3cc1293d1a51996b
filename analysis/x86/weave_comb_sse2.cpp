// SSE2 kernel: 8 positions (16 bytes) per vector, 16-bit lanes. The plan is
// that of the AVX2 kernel; SSE2 lacks pabsw and pmulhrsw, so |x| is
// max(x, -x) and the reduction an add and a shift.
//
// With S(j) = x[j-1] + 2x[j] + x[j+1] for a field x, the four differences of
// line k are |E + Ub|, |E + Ua|, |E - Ua| and |E - Ub|, where
// E = Ma - Mb = W(k) + W(k+1) with W = Sa - Sb, and U = S(k+1) - S(k).
// Walking down a column, each new field line k + 2 gives the pair sum
// P(k+1) = x[k+1] + x[k+2] and from it S(k+1) = P(k) + P(k+1): one add each,
// so every line sum serves both lines k that use it.
//
// Columns are walked a few lines at a time (kGroupLines, at most 64 so that
// the 16-bit sums of one walk cannot overflow: 64 x 510 < 2^15), and the
// group then moves across the row: the next column reads the neighbouring
// bytes of the same few lines, which the hardware prefetcher follows. Longer
// walks touch more pages at once than it tracks, and 1080p frames ran at a
// third of the speed (kernel benchmark, 16 lines against 4).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_kernels.h"

namespace {

constexpr int kVectorBytes = 16;
constexpr int kGroupLines = 4;  // even: the walk takes two lines per turn

#define VANTRICE_INLINE inline __attribute__((always_inline))

// The luma of a 16-byte load as 16-bit lanes: the low byte of each lane, or
// the high byte when the load starts at an odd offset.
VANTRICE_INLINE __m128i Luma(const uint8_t* p, bool high) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return high ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, _mm_set1_epi16(0x00FF));
}

// (|diff| + 4) / 8.
VANTRICE_INLINE __m128i Reduced(__m128i diff) {
    const __m128i magnitude = _mm_max_epi16(diff, _mm_sub_epi16(_mm_setzero_si128(), diff));
    return _mm_srli_epi16(_mm_add_epi16(magnitude, _mm_set1_epi16(4)), 3);
}

VANTRICE_INLINE __m128i Counted(__m128i d, __m128i threshold, bool thresholded) {
    return thresholded ? _mm_and_si128(d, _mm_cmpgt_epi16(d, threshold)) : d;
}

// Adds the 16-bit lane sums (each below 2^15) into 64-bit lanes.
VANTRICE_INLINE __m128i Widened(__m128i sum64, __m128i sum16) {
    const __m128i pairs = _mm_madd_epi16(sum16, _mm_set1_epi16(1));
    sum64 = _mm_add_epi64(sum64, _mm_and_si128(pairs, _mm_set1_epi64x(0xFFFFFFFF)));
    return _mm_add_epi64(sum64, _mm_srli_epi64(pairs, 32));
}

// What a column walk carries from one line k to the next: raw line k + 1,
// P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k) of both fields, and
// W(k) = Sa(k) - Sb(k).
struct Rolling {
    __m128i a_last, pa, sa, b_last, pb, sb, w;
};

// Scores line k from `in` (line k) and the new field lines k + 2 at a and b,
// leaving line k + 1's state in `out`.
VANTRICE_INLINE void Step(const uint8_t* a, const uint8_t* b, bool high, const Rolling& in, Rolling& out,
                          bool thresholded, __m128i threshold, __m128i& ab, __m128i& ba) {
    out.a_last = Luma(a, high);
    out.b_last = Luma(b, high);
    out.pa = _mm_add_epi16(in.a_last, out.a_last);
    out.pb = _mm_add_epi16(in.b_last, out.b_last);
    out.sa = _mm_add_epi16(in.pa, out.pa);
    out.sb = _mm_add_epi16(in.pb, out.pb);
    out.w = _mm_sub_epi16(out.sa, out.sb);
    const __m128i ua = _mm_sub_epi16(out.sa, in.sa);
    const __m128i ub = _mm_sub_epi16(out.sb, in.sb);
    const __m128i e = _mm_add_epi16(in.w, out.w);
    const __m128i d1 = Counted(Reduced(_mm_add_epi16(e, ub)), threshold, thresholded);
    const __m128i d2 = Counted(Reduced(_mm_add_epi16(e, ua)), threshold, thresholded);
    const __m128i d3 = Counted(Reduced(_mm_sub_epi16(e, ua)), threshold, thresholded);
    const __m128i d4 = Counted(Reduced(_mm_sub_epi16(e, ub)), threshold, thresholded);
    ab = _mm_add_epi16(ab, _mm_add_epi16(d1, d2));
    ba = _mm_add_epi16(ba, _mm_add_epi16(d3, d4));
}

// Scores `steps` lines of one column; a and b address field line k - 1 of the
// first scored line k. Lanes below first_lane were counted by another column.
// Two steps per turn, so that the rolling state changes registers by renaming
// instead of by moves.
VANTRICE_INLINE void WalkColumn(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps, bool high,
                                bool thresholded, __m128i threshold, int first_lane, __m128i& sum_ab16,
                                __m128i& sum_ba16) {
    Rolling even, odd;
    {
        const __m128i a0 = Luma(a, high), a1 = Luma(a + field_pitch, high);
        const __m128i b0 = Luma(b, high), b1 = Luma(b + field_pitch, high);
        even.a_last = Luma(a + 2 * field_pitch, high);
        even.b_last = Luma(b + 2 * field_pitch, high);
        even.pa = _mm_add_epi16(a1, even.a_last);
        even.pb = _mm_add_epi16(b1, even.b_last);
        even.sa = _mm_add_epi16(_mm_add_epi16(a0, a1), even.pa);
        even.sb = _mm_add_epi16(_mm_add_epi16(b0, b1), even.pb);
        even.w = _mm_sub_epi16(even.sa, even.sb);
    }
    __m128i ab = _mm_setzero_si128(), ba = _mm_setzero_si128();
    a += 3 * field_pitch;
    b += 3 * field_pitch;
    if (steps == kGroupLines) {
        // The common case, written out: straight-line code needs no moves
        // to carry the state round a loop.
        for (int s = 0; s < kGroupLines; s += 2, a += 2 * field_pitch, b += 2 * field_pitch) {
            Step(a, b, high, even, odd, thresholded, threshold, ab, ba);
            Step(a + field_pitch, b + field_pitch, high, odd, even, thresholded, threshold, ab, ba);
        }
    } else {
        int s = 0;
        for (; s + 2 <= steps; s += 2, a += 2 * field_pitch, b += 2 * field_pitch) {
            Step(a, b, high, even, odd, thresholded, threshold, ab, ba);
            Step(a + field_pitch, b + field_pitch, high, odd, even, thresholded, threshold, ab, ba);
        }
        if (s < steps) Step(a, b, high, even, odd, thresholded, threshold, ab, ba);
    }
    if (first_lane > 0) {
        const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i keep = _mm_cmpgt_epi16(lane, _mm_set1_epi16(static_cast<short>(first_lane - 1)));
        ab = _mm_and_si128(ab, keep);
        ba = _mm_and_si128(ba, keep);
    }
    sum_ab16 = _mm_add_epi16(sum_ab16, ab);
    sum_ba16 = _mm_add_epi16(sum_ba16, ba);
}

VANTRICE_INLINE int64_t LaneTotal(__m128i v) {
    int64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[0] + lanes[1];
}

// One group of lines across the whole row. The walks' 16-bit sums are
// gathered for kWalksPerWiden walks (each adds at most kGroupLines x 510 to
// a lane) before they are widened.
constexpr int kWalksPerWiden = 64 / kGroupLines;

VANTRICE_INLINE void WalkGroup(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps,
                               const ColumnPlan& plan, bool thresholded, __m128i threshold, __m128i& sum_ab,
                               __m128i& sum_ba) {
    __m128i ab16 = _mm_setzero_si128(), ba16 = _mm_setzero_si128();
    int walks = 0;
    for (int c = 0; c < plan.full_columns; ++c) {
        WalkColumn(a + c * kVectorBytes, b + c * kVectorBytes, field_pitch, steps, false, thresholded, threshold, 0,
                   ab16, ba16);
        if (++walks == kWalksPerWiden) {
            sum_ab = Widened(sum_ab, ab16);
            sum_ba = Widened(sum_ba, ba16);
            ab16 = ba16 = _mm_setzero_si128();
            walks = 0;
        }
    }
    if (plan.tail_offset >= 0)
        WalkColumn(a + plan.tail_offset, b + plan.tail_offset, field_pitch, steps, true, thresholded, threshold,
                   plan.tail_first_lane, ab16, ba16);
    sum_ab = Widened(sum_ab, ab16);
    sum_ba = Widened(sum_ba, ba16);
}

}  // namespace

void WeaveCombSse2(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                   int height, int pitch, int threshold) {
    if (height < 15 || row_size <= 0 || threshold >= 255) {
        // Nothing scored, or nothing can count.
        WeaveCombScores(score_ab, score_ba, 0, 0, row_size, height);
        return;
    }
    if (row_size <= kVectorBytes) {
        // Rows this short have no vector that stays inside them.
        WeaveCombReference(score_ab, score_ba, field_a, field_b, row_size, height, pitch, threshold);
        return;
    }
    const int lines = (height - 15) / 2 + 1;
    const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
    const ColumnPlan plan = PlanColumns(row_size, kVectorBytes);
    const bool thresholded = threshold > 0;  // a reduced 0 adds nothing either way
    const __m128i limit = _mm_set1_epi16(static_cast<short>(thresholded ? threshold : 0));

    __m128i sum_ab = _mm_setzero_si128(), sum_ba = _mm_setzero_si128();
    for (int k = 3; k <= lines + 2; k += kGroupLines) {
        const int steps = lines + 3 - k < kGroupLines ? lines + 3 - k : kGroupLines;
        const uint8_t* a = field_a + (k - 1) * field_pitch;
        const uint8_t* b = field_b + (k - 1) * field_pitch;
        if (thresholded)
            WalkGroup(a, b, field_pitch, steps, plan, true, limit, sum_ab, sum_ba);
        else
            WalkGroup(a, b, field_pitch, steps, plan, false, limit, sum_ab, sum_ba);
    }
    WeaveCombScores(score_ab, score_ba, LaneTotal(sum_ab), LaneTotal(sum_ba), row_size, height);
}
