// SSE2 fused pass: 8 positions (16 bytes) per vector, 16-bit lanes; the
// plan is that of the AVX2 one (weave_comb_fused_avx2.cpp), written out
// here in full.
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
#include "analysis/weave_comb_kernels.h"

namespace {

constexpr int kVectorBytes = 16;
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

// The luma of a 16-byte load as 16-bit lanes: the low byte of each lane, or
// the high byte when the load starts at an odd offset.
VANTRICE_INLINE __m128i Luma(const uint8_t* p, bool high) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return high ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, _mm_set1_epi16(0x00FF));
}

// What a column walk carries for one field from line k to the next: luma of
// field line k + 1, P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k).
struct Rolling {
    __m128i last, p, s;
};

// What line k's differences take from one field.
struct LineSums {
    __m128i m, l0, l1;  // M, L(k), L(k+1)
};

// x addresses field line k - 1 of the walk's first line k.
VANTRICE_INLINE Rolling Start(const uint8_t* x, ptrdiff_t field_pitch, bool high) {
    const __m128i x0 = Luma(x, high), x1 = Luma(x + field_pitch, high), x2 = Luma(x + 2 * field_pitch, high);
    const __m128i p = _mm_add_epi16(x1, x2);
    return {x2, p, _mm_add_epi16(_mm_add_epi16(x0, x1), p)};
}

// Line k's sums from the luma of field line k + 2; leaves line k + 1's state.
VANTRICE_INLINE LineSums Advance(Rolling& r, __m128i x_new) {
    const __m128i p = _mm_add_epi16(r.last, x_new);
    const __m128i s = _mm_add_epi16(r.p, p);
    const LineSums sums{_mm_add_epi16(r.s, s), _mm_add_epi16(r.s, r.s), _mm_add_epi16(s, s)};
    r = {x_new, p, s};
    return sums;
}

// (|diff| + 4) / 8 where that exceeds the threshold. SSE2 lacks pabsw and
// pmulhrsw: |x| is max(x, -x) and the reduction an add and a shift. The
// compare takes the reduced value: against |diff| and 8t + 3 (the same
// test) the pass ran 20% slower at threshold 3, holding |diff| longer.
VANTRICE_INLINE __m128i Counted(__m128i diff, bool thresholded, __m128i limit) {
    const __m128i magnitude = _mm_max_epi16(diff, _mm_sub_epi16(_mm_setzero_si128(), diff));
    const __m128i reduced = _mm_srli_epi16(_mm_add_epi16(magnitude, _mm_set1_epi16(4)), 3);
    return thresholded ? _mm_and_si128(reduced, _mm_cmpgt_epi16(reduced, limit)) : reduced;
}

// Scores `steps` lines of one column into the ten 16-bit sums; current and
// next address frame line 2(k - 1), the top fields' line k - 1 of the first
// scored line k. First each field's M and L down the walk, then each pair's
// differences from them: sixteen registers cannot hold the four fields'
// rolling sums and the ten totals at once, and the line sums held in
// between stay in L1.
VANTRICE_INLINE void WalkColumn(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch, int steps, bool high,
                                bool thresholded, __m128i limit, __m128i (&sums)[10]) {
    const ptrdiff_t field_pitch = 2 * pitch;
    const uint8_t* const fields[4] = {current, current + pitch, next, next + pitch};
    __m128i m[4][kGroupLines] = {}, l[4][kGroupLines + 1] = {};  // zeroed for the short last group only
#pragma GCC unroll 4
    for (int f = 0; f < 4; ++f) {
        Rolling rolling = Start(fields[f], field_pitch, high);
        l[f][0] = _mm_add_epi16(rolling.s, rolling.s);
#pragma GCC unroll 8
        for (int s = 0; s < steps; ++s) {
            const LineSums line = Advance(rolling, Luma(fields[f] + (3 + s) * field_pitch, high));
            m[f][s] = line.m;
            l[f][s + 1] = line.l1;
        }
    }
#pragma GCC unroll 5
    for (const FusedPair& pair : kFusedPairs) {
        const int a = pair.a, b = pair.b;
        __m128i ab = _mm_setzero_si128(), ba = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int s = 0; s < steps; ++s) {
            const __m128i d1 = Counted(_mm_sub_epi16(m[a][s], l[b][s]), thresholded, limit);
            const __m128i d2 = Counted(_mm_sub_epi16(m[b][s], l[a][s + 1]), thresholded, limit);
            const __m128i d3 = Counted(_mm_sub_epi16(m[b][s], l[a][s]), thresholded, limit);
            const __m128i d4 = Counted(_mm_sub_epi16(m[a][s], l[b][s + 1]), thresholded, limit);
            ab = _mm_add_epi16(ab, _mm_add_epi16(d1, d2));
            ba = _mm_add_epi16(ba, _mm_add_epi16(d3, d4));
        }
        sums[pair.ab] = _mm_add_epi16(sums[pair.ab], ab);
        sums[pair.ba] = _mm_add_epi16(sums[pair.ba], ba);
    }
}

// Adds each 16-bit sum's lanes (each below 2^15) to its 64-bit total.
VANTRICE_INLINE void Widen(__m128i (&sums16)[10], int64_t* totals) {
    for (int c = 0; c < 10; ++c) {
        const __m128i pairs = _mm_madd_epi16(sums16[c], _mm_set1_epi16(1));
        int32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), pairs);
        for (int32_t lane : lanes) totals[c] += lane;
        sums16[c] = _mm_setzero_si128();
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

// One group of lines across the whole row.
VANTRICE_INLINE void WalkGroup(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch, int steps,
                               const ColumnPlan& plan, bool thresholded, __m128i limit, int64_t* totals) {
    __m128i sums[10];
    for (__m128i& s : sums) s = _mm_setzero_si128();
    int walks = 0;
    for (int c = 0; c < plan.full_columns; ++c) {
        if (c % (64 / kVectorBytes) == 0)  // once per cache line
            Prefetch(current + c * kVectorBytes, next + c * kVectorBytes, pitch);
        // The common case with its line count a constant, so that the walk is straight-line code.
        if (steps == kGroupLines)
            WalkColumn(current + c * kVectorBytes, next + c * kVectorBytes, pitch, kGroupLines, false, thresholded,
                       limit, sums);
        else
            WalkColumn(current + c * kVectorBytes, next + c * kVectorBytes, pitch, steps, false, thresholded,
                       limit, sums);
        if (++walks == kWalksPerWiden) {
            Widen(sums, totals);
            walks = 0;
        }
    }
    if (plan.tail_offset >= 0) {
        // Its lanes below tail_first_lane were counted by the last full column.
        __m128i tail[10];
        for (__m128i& s : tail) s = _mm_setzero_si128();
        WalkColumn(current + plan.tail_offset, next + plan.tail_offset, pitch, steps, true, thresholded, limit,
                   tail);
        const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i keep = _mm_cmpgt_epi16(lane, _mm_set1_epi16(static_cast<short>(plan.tail_first_lane - 1)));
        for (int c = 0; c < 10; ++c) sums[c] = _mm_add_epi16(sums[c], _mm_and_si128(tail[c], keep));
    }
    Widen(sums, totals);
}

}  // namespace

void WeaveCombFusedSse2(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                        int threshold) {
    int64_t totals[10] = {};
    if (height < 15 || row_size <= 0 || threshold >= 255) {
        // Nothing scored, or nothing can count.
        WeaveCombFusedScores(scores, totals, row_size, height);
        return;
    }
    if (row_size <= kVectorBytes) {
        // Rows this short have no vector that stays inside them.
        WeaveCombFusedReference(scores, current, next, row_size, height, pitch, threshold);
        return;
    }
    const int lines = (height - 15) / 2 + 1;
    const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
    const ColumnPlan plan = PlanColumns(row_size, kVectorBytes);
    const bool thresholded = threshold > 0;  // a reduced 0 adds nothing either way
    const __m128i limit = _mm_set1_epi16(static_cast<short>(thresholded ? threshold : 0));
    for (int k = 3; k <= lines + 2; k += kGroupLines) {
        const int steps = lines + 3 - k < kGroupLines ? lines + 3 - k : kGroupLines;
        const uint8_t* c = current + (k - 1) * field_pitch;
        const uint8_t* n = next + (k - 1) * field_pitch;
        if (thresholded)
            WalkGroup(c, n, pitch, steps, plan, true, limit, totals);
        else
            WalkGroup(c, n, pitch, steps, plan, false, limit, totals);
    }
    WeaveCombFusedScores(scores, totals, row_size, height);
}
