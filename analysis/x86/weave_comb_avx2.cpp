// AVX2 kernel: 16 positions (32 bytes) per vector, 16-bit lanes.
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
#include "analysis/x86/weave_comb_avx2_step.h"

namespace {

using namespace weave_comb_avx2;

constexpr int kVectorBytes = 32;
constexpr int kGroupLines = 4;  // even: the walk takes two lines per turn

// The luma of a 32-byte load as 16-bit lanes: the low byte of each lane, or
// the high byte when the load starts at an odd offset.
VANTRICE_INLINE __m256i Luma(const uint8_t* p, bool high) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return high ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
}

// Adds the 16-bit lane sums (each below 2^15) into 64-bit lanes.
VANTRICE_INLINE __m256i Widened(__m256i sum64, __m256i sum16) {
    const __m256i pairs = _mm256_madd_epi16(sum16, _mm256_set1_epi16(1));
    sum64 = _mm256_add_epi64(sum64, _mm256_and_si256(pairs, _mm256_set1_epi64x(0xFFFFFFFF)));
    return _mm256_add_epi64(sum64, _mm256_srli_epi64(pairs, 32));
}

// Scores line k from `in` (line k) and the new field lines k + 2 at a and b,
// leaving line k + 1's state in `out`.
VANTRICE_INLINE void Step(const uint8_t* a, const uint8_t* b, bool high, const Rolling& in, Rolling& out,
                          bool thresholded, __m256i threshold, __m256i& ab, __m256i& ba) {
    Advance(Luma(a, high), Luma(b, high), in, out, thresholded, threshold, ab, ba);
}

// Scores `steps` lines of one column; a and b address field line k - 1 of the
// first scored line k. Lanes below first_lane were counted by another column.
// Two steps per turn, so that the rolling state changes registers by renaming
// instead of by moves.
VANTRICE_INLINE void WalkColumn(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps, bool high,
                                bool thresholded, __m256i threshold, int first_lane, __m256i& sum_ab16,
                                __m256i& sum_ba16) {
    Rolling even, odd;
    {
        const __m256i a0 = Luma(a, high), a1 = Luma(a + field_pitch, high);
        const __m256i b0 = Luma(b, high), b1 = Luma(b + field_pitch, high);
        even.a_last = Luma(a + 2 * field_pitch, high);
        even.b_last = Luma(b + 2 * field_pitch, high);
        even.pa = _mm256_add_epi16(a1, even.a_last);
        even.pb = _mm256_add_epi16(b1, even.b_last);
        even.sa = _mm256_add_epi16(_mm256_add_epi16(a0, a1), even.pa);
        even.sb = _mm256_add_epi16(_mm256_add_epi16(b0, b1), even.pb);
        even.w = _mm256_sub_epi16(even.sa, even.sb);
    }
    __m256i ab = _mm256_setzero_si256(), ba = _mm256_setzero_si256();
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
        const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m256i keep = _mm256_cmpgt_epi16(lane, _mm256_set1_epi16(static_cast<short>(first_lane - 1)));
        ab = _mm256_and_si256(ab, keep);
        ba = _mm256_and_si256(ba, keep);
    }
    sum_ab16 = _mm256_add_epi16(sum_ab16, ab);
    sum_ba16 = _mm256_add_epi16(sum_ba16, ba);
}

VANTRICE_INLINE int64_t LaneTotal(__m256i v) {
    int64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// One group of lines across the whole row. The walks' 16-bit sums are
// gathered for kWalksPerWiden walks (each adds at most kGroupLines x 510 to
// a lane) before they are widened.
constexpr int kWalksPerWiden = 64 / kGroupLines;

VANTRICE_INLINE void WalkGroup(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps,
                               const ColumnPlan& plan, bool thresholded, __m256i threshold, __m256i& sum_ab,
                               __m256i& sum_ba) {
    __m256i ab16 = _mm256_setzero_si256(), ba16 = _mm256_setzero_si256();
    int walks = 0;
    for (int c = 0; c < plan.full_columns; ++c) {
        WalkColumn(a + c * kVectorBytes, b + c * kVectorBytes, field_pitch, steps, false, thresholded, threshold, 0,
                   ab16, ba16);
        if (++walks == kWalksPerWiden) {
            sum_ab = Widened(sum_ab, ab16);
            sum_ba = Widened(sum_ba, ba16);
            ab16 = ba16 = _mm256_setzero_si256();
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

void WeaveCombAvx2(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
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
    const __m256i limit = _mm256_set1_epi16(static_cast<short>(thresholded ? threshold : 0));

    __m256i sum_ab = _mm256_setzero_si256(), sum_ba = _mm256_setzero_si256();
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
