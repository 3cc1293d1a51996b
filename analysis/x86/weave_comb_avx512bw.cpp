// AVX-512BW kernel: 32 positions (64 bytes) per vector, 16-bit lanes. The
// plan is that of the AVX2 kernel (see weave_comb_avx2.cpp). Loads are
// masked to the even bytes below row_size, which yields the luma lanes
// without a separate mask and lets the last column end inside the row; the
// masked-off bytes are not read, so they cannot fault.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/weave_comb_kernels.h"
#include "analysis/x86/weave_comb_avx512bw_step.h"

namespace {

using namespace weave_comb_avx512bw;

constexpr int kVectorBytes = 64;
constexpr int kGroupLines = 4;  // even: the walk takes two lines per turn
constexpr uint64_t kEvenBytes = 0x5555555555555555ull;

VANTRICE_INLINE __m512i Luma(const uint8_t* p, __mmask64 even_bytes) { return _mm512_maskz_loadu_epi8(even_bytes, p); }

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

// Scores line k from `in` (line k) and the new field lines k + 2 at a and b,
// leaving line k + 1's state in `out`.
VANTRICE_INLINE void Step(const uint8_t* a, const uint8_t* b, __mmask64 even_bytes, ptrdiff_t ahead, const Rolling& in,
                          Rolling& out, bool thresholded, __m512i threshold, __m512i& ab, __m512i& ba) {
    _mm_prefetch(reinterpret_cast<const char*>(a + ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b + ahead), _MM_HINT_T0);
    Advance(Luma(a, even_bytes), Luma(b, even_bytes), in, out, thresholded, threshold, ab, ba);
}

// Scores `steps` lines of one column; a and b address field line k - 1 of the
// first scored line k. Two steps per turn, so that the rolling state changes
// registers by renaming instead of by moves.
VANTRICE_INLINE void WalkColumn(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps,
                                __mmask64 even_bytes, ptrdiff_t ahead, bool thresholded, __m512i threshold,
                                __m512i& sum_ab16, __m512i& sum_ba16) {
    Rolling even, odd;
    {
        const __m512i a0 = Luma(a, even_bytes), a1 = Luma(a + field_pitch, even_bytes);
        const __m512i b0 = Luma(b, even_bytes), b1 = Luma(b + field_pitch, even_bytes);
        even.a_last = Luma(a + 2 * field_pitch, even_bytes);
        even.b_last = Luma(b + 2 * field_pitch, even_bytes);
        even.pa = _mm512_add_epi16(a1, even.a_last);
        even.pb = _mm512_add_epi16(b1, even.b_last);
        even.sa = _mm512_add_epi16(_mm512_add_epi16(a0, a1), even.pa);
        even.sb = _mm512_add_epi16(_mm512_add_epi16(b0, b1), even.pb);
        even.w = _mm512_sub_epi16(even.sa, even.sb);
    }
    __m512i ab = _mm512_setzero_si512(), ba = _mm512_setzero_si512();
    a += 3 * field_pitch;
    b += 3 * field_pitch;
    if (steps == kGroupLines) {
        // The common case, written out: straight-line code needs no moves
        // to carry the state round a loop.
        for (int s = 0; s < kGroupLines; s += 2, a += 2 * field_pitch, b += 2 * field_pitch) {
            Step(a, b, even_bytes, ahead, even, odd, thresholded, threshold, ab, ba);
            Step(a + field_pitch, b + field_pitch, even_bytes, ahead, odd, even, thresholded, threshold, ab, ba);
        }
    } else {
        int s = 0;
        for (; s + 2 <= steps; s += 2, a += 2 * field_pitch, b += 2 * field_pitch) {
            Step(a, b, even_bytes, ahead, even, odd, thresholded, threshold, ab, ba);
            Step(a + field_pitch, b + field_pitch, even_bytes, ahead, odd, even, thresholded, threshold, ab, ba);
        }
        if (s < steps) Step(a, b, even_bytes, ahead, even, odd, thresholded, threshold, ab, ba);
    }
    sum_ab16 = _mm512_add_epi16(sum_ab16, ab);
    sum_ba16 = _mm512_add_epi16(sum_ba16, ba);
}

// One group of lines across the whole row. The walks' 16-bit sums are
// gathered for kWalksPerWiden walks (each adds at most kGroupLines x 510 to
// a lane) before they are widened. Each step prefetches into L1 its new
// line's bytes kPrefetchColumns columns further on (the last column at most,
// so no prefetch leaves the row): the hardware alone left the walks waiting
// on L2 and L3. Five calls at 720x480 ran 13-16% faster so than with the
// next group's lines prefetched into L2, and no slower on frames fetched
// from memory (kernel benchmark and paired runs).
constexpr int kWalksPerWiden = 64 / kGroupLines;
constexpr int kPrefetchColumns = 3;

VANTRICE_INLINE void WalkGroup(const uint8_t* a, const uint8_t* b, ptrdiff_t field_pitch, int steps, int columns,
                               __mmask64 last_even_bytes, bool thresholded, __m512i threshold, __m512i& sum_ab,
                               __m512i& sum_ba) {
    __m512i ab16 = _mm512_setzero_si512(), ba16 = _mm512_setzero_si512();
    int walks = 0;
    for (int c = 0; c < columns - 1; ++c) {
        const int ahead_columns = columns - 1 - c < kPrefetchColumns ? columns - 1 - c : kPrefetchColumns;
        WalkColumn(a + c * kVectorBytes, b + c * kVectorBytes, field_pitch, steps, kEvenBytes,
                   ahead_columns * kVectorBytes, thresholded, threshold, ab16, ba16);
        if (++walks == kWalksPerWiden) {
            sum_ab = Widened(sum_ab, ab16);
            sum_ba = Widened(sum_ba, ba16);
            ab16 = ba16 = _mm512_setzero_si512();
            walks = 0;
        }
    }
    const int c = columns - 1;
    WalkColumn(a + c * kVectorBytes, b + c * kVectorBytes, field_pitch, steps, last_even_bytes, 0, thresholded,
               threshold, ab16, ba16);
    sum_ab = Widened(sum_ab, ab16);
    sum_ba = Widened(sum_ba, ba16);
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
    const __mmask64 last_even_bytes = static_cast<__mmask64>(kEvenBytes & ((uint64_t{1} << last_column_bytes) - 1));
    const bool thresholded = threshold > 0;  // a reduced 0 adds nothing either way
    // Threshold 1 to 254 here, so 8 x threshold + 3 fits a 16-bit lane.
    const __m512i limit = _mm512_set1_epi16(static_cast<short>(thresholded ? 8 * threshold + 3 : 0));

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
