// AVX-512BW fused pass: 32 positions (64 bytes) per vector, 16-bit lanes;
// the plan is that of the AVX2 one (weave_comb_fused_avx2.cpp), written out
// here in full. Loads are masked to the even bytes below row_size, which
// yields the luma lanes without a separate mask and lets the last column end
// inside the row; the masked-off bytes are not read, so they cannot fault.
//
// With S(j) = x[j-1] + 2x[j] + x[j+1] for a field x, line k of the weave
// a over b scores |Ma - Lb(k)| and |Mb - La(k+1)|, and b over a
// |Mb - La(k)| and |Ma - Lb(k+1)|, where M = S(k) + S(k+1) and L(j) = 2S(j).
// M, L(k) and L(k+1) of each of the four fields are worked out once per line
// and serve every pair the field is in: the differences alone are per pair.
//
// As in the one-pair kernel, each column is walked a few lines at a time
// (kGroupLines) while S rolls down it, and the group then moves across the
// row, so the four fields are read once, a few lines at a time, as they
// stream through the cache.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"

namespace {

constexpr int kVectorBytes = 64;
constexpr uint64_t kEvenBytes = 0x5555555555555555ull;
// 32-bit x86 has 8 vector registers and spills most of a walk: 2-line
// groups keep its stack frame well under a page.
#if defined(__i386__)
constexpr int kGroupLines = 2;
#else
constexpr int kGroupLines = 4;
#endif
// Walks whose 16-bit sums are gathered before they are widened: each adds
// at most kGroupLines x 510 to a lane, and 64 x 510 < 2^15.
constexpr int kWalksPerWiden = 64 / kGroupLines;

#define VANTRICE_INLINE inline __attribute__((always_inline))

VANTRICE_INLINE __m512i Luma(const uint8_t* p, __mmask64 even_bytes) { return _mm512_maskz_loadu_epi8(even_bytes, p); }

// What a column walk carries for one field from line k to the next: luma of
// field line k + 1, P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k).
struct Rolling {
    __m512i last, p, s;
};

// What line k's differences take from one field.
struct LineSums {
    __m512i m, l0, l1;  // M, L(k), L(k+1)
};

// x addresses field line k - 1 of the walk's first line k.
VANTRICE_INLINE Rolling Start(const uint8_t* x, ptrdiff_t field_pitch, __mmask64 even_bytes) {
    const __m512i x0 = Luma(x, even_bytes), x1 = Luma(x + field_pitch, even_bytes), x2 = Luma(x + 2 * field_pitch, even_bytes);
    const __m512i p = _mm512_add_epi16(x1, x2);
    return {x2, p, _mm512_add_epi16(_mm512_add_epi16(x0, x1), p)};
}

// Line k's sums from the luma of field line k + 2; leaves line k + 1's state.
VANTRICE_INLINE LineSums Advance(Rolling& r, __m512i x_new) {
    const __m512i p = _mm512_add_epi16(r.last, x_new);
    const __m512i s = _mm512_add_epi16(r.p, p);
    const LineSums sums{_mm512_add_epi16(r.s, s), _mm512_add_epi16(r.s, r.s), _mm512_add_epi16(s, s)};
    r = {x_new, p, s};
    return sums;
}

// (|diff| + 4) / 8 where that exceeds the threshold: pmulhrsw by 2^12 is
// ((x >> 2) + 1) >> 1, the same reduction, and the reduced value exceeds t
// exactly when |diff| exceeds 8t + 3, so the compare runs beside the
// multiply, into a mask the multiply takes.
VANTRICE_INLINE __m512i Counted(__m512i diff, bool thresholded, __m512i diff_limit) {
    const __m512i magnitude = _mm512_abs_epi16(diff);
    const __m512i scale = _mm512_set1_epi16(4096);
    if (!thresholded) return _mm512_mulhrs_epi16(magnitude, scale);
    return _mm512_maskz_mulhrs_epi16(_mm512_cmpgt_epi16_mask(magnitude, diff_limit), magnitude, scale);
}

// Scores `steps` lines of one column into the ten 16-bit sums; current and
// next address frame line 2(k - 1), the top fields' line k - 1 of the first
// scored line k. First each field's M and L down the walk, then each pair's
// differences from them: sixteen registers cannot hold the four fields'
// rolling sums and the ten totals at once, and the line sums held in
// between stay in L1.
VANTRICE_INLINE void WalkColumn(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch, int steps, __mmask64 even_bytes,
                                bool thresholded, __m512i diff_limit, __m512i (&sums)[10]) {
    const ptrdiff_t field_pitch = 2 * pitch;
    const uint8_t* const fields[4] = {current, current + pitch, next, next + pitch};
    __m512i m[4][kGroupLines] = {}, l[4][kGroupLines + 1] = {};  // zeroed for the short last group only
#pragma GCC unroll 4
    for (int f = 0; f < 4; ++f) {
        Rolling rolling = Start(fields[f], field_pitch, even_bytes);
        l[f][0] = _mm512_add_epi16(rolling.s, rolling.s);
#pragma GCC unroll 8
        for (int s = 0; s < steps; ++s) {
            const LineSums line = Advance(rolling, Luma(fields[f] + (3 + s) * field_pitch, even_bytes));
            m[f][s] = line.m;
            l[f][s + 1] = line.l1;
        }
    }
#pragma GCC unroll 5
    for (const FusedPair& pair : kFusedPairs) {
        const int a = pair.a, b = pair.b;
        __m512i ab = _mm512_setzero_si512(), ba = _mm512_setzero_si512();
#pragma GCC unroll 8
        for (int s = 0; s < steps; ++s) {
            const __m512i d1 = Counted(_mm512_sub_epi16(m[a][s], l[b][s]), thresholded, diff_limit);
            const __m512i d2 = Counted(_mm512_sub_epi16(m[b][s], l[a][s + 1]), thresholded, diff_limit);
            const __m512i d3 = Counted(_mm512_sub_epi16(m[b][s], l[a][s]), thresholded, diff_limit);
            const __m512i d4 = Counted(_mm512_sub_epi16(m[a][s], l[b][s + 1]), thresholded, diff_limit);
            ab = _mm512_add_epi16(ab, _mm512_add_epi16(d1, d2));
            ba = _mm512_add_epi16(ba, _mm512_add_epi16(d3, d4));
        }
        sums[pair.ab] = _mm512_add_epi16(sums[pair.ab], ab);
        sums[pair.ba] = _mm512_add_epi16(sums[pair.ba], ba);
    }
}

// Adds each 16-bit sum's lanes (each below 2^15) to its 64-bit total.
VANTRICE_INLINE void Widen(__m512i (&sums16)[10], int64_t* totals) {
    for (int c = 0; c < 10; ++c) {
        const __m512i pairs = _mm512_madd_epi16(sums16[c], _mm512_set1_epi16(1));
        int32_t lanes[16];
        _mm512_storeu_si512(lanes, pairs);
        for (int32_t lane : lanes) totals[c] += lane;
        sums16[c] = _mm512_setzero_si512();
    }
}

// Prefetches into L2 the frame lines that the next group reads first, at
// one column: its fields' lines k + kGroupLines + 2 to k + 2 kGroupLines + 1.
// A group's 4 x (kGroupLines + 3) frame lines are more streams than the
// hardware prefetcher follows: on frames fetched from memory, 720x480 ran
// 30% and 1920x1080 10% faster so, cached frames 2% slower (measured with the AVX2 pass);
// 8-line groups were slower either way.
VANTRICE_INLINE void Prefetch(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch) {
#pragma GCC unroll 16
    for (int line = 2 * kGroupLines + 6; line <= 4 * kGroupLines + 5; ++line) {
        _mm_prefetch(reinterpret_cast<const char*>(current + line * pitch), _MM_HINT_T1);
        _mm_prefetch(reinterpret_cast<const char*>(next + line * pitch), _MM_HINT_T1);
    }
}

// One group of lines across the whole row; the last column's loads take
// only the bytes below row_size.
VANTRICE_INLINE void WalkGroup(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch, int steps, int columns,
                               __mmask64 last_even_bytes, bool thresholded, __m512i diff_limit, int64_t* totals) {
    __m512i sums[10];
    for (__m512i& s : sums) s = _mm512_setzero_si512();
    int walks = 0;
    for (int c = 0; c < columns; ++c) {
        Prefetch(current + c * kVectorBytes, next + c * kVectorBytes, pitch);
        const __mmask64 even_bytes = c == columns - 1 ? last_even_bytes : kEvenBytes;
        // The common case with its line count a constant, so that the walk is straight-line code.
        if (steps == kGroupLines)
            WalkColumn(current + c * kVectorBytes, next + c * kVectorBytes, pitch, kGroupLines, even_bytes,
                       thresholded, diff_limit, sums);
        else
            WalkColumn(current + c * kVectorBytes, next + c * kVectorBytes, pitch, steps, even_bytes, thresholded,
                       diff_limit, sums);
        if (++walks == kWalksPerWiden) {
            Widen(sums, totals);
            walks = 0;
        }
    }
    Widen(sums, totals);
}

}  // namespace

void WeaveCombFusedAvx512bw(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                        int threshold) {
    int64_t totals[10] = {};
    if (height < 15 || row_size <= 0 || threshold >= 255) {
        // Nothing scored, or nothing can count.
        WeaveCombFusedScores(scores, totals, row_size, height);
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
    const __m512i diff_limit = _mm512_set1_epi16(static_cast<short>(thresholded ? 8 * threshold + 3 : 0));
    for (int k = 3; k <= lines + 2; k += kGroupLines) {
        const int steps = lines + 3 - k < kGroupLines ? lines + 3 - k : kGroupLines;
        const uint8_t* c = current + (k - 1) * field_pitch;
        const uint8_t* n = next + (k - 1) * field_pitch;
        if (thresholded)
            WalkGroup(c, n, pitch, steps, columns, last_even_bytes, true, diff_limit, totals);
        else
            WalkGroup(c, n, pitch, steps, columns, last_even_bytes, false, diff_limit, totals);
    }
    WeaveCombFusedScores(scores, totals, row_size, height);
}
