// The AVX-512BW vector: 32 positions in 64 bytes, with compares into mask
// registers. Include only where AVX-512F and AVX-512BW are enabled (or from
// the tests' emulated build, tests/analysis/emulated_avx512).
#pragma once

#include <immintrin.h>

#include "analysis/vector_lanes.h"

namespace {

struct Avx512bwVector : Lanes16<64> {
    using Mask = __mmask32;

    static VANTRICE_INLINE Vec Abs(Vec x) { return Vec(_mm512_abs_epi16(__m512i(x))); }

    // pmulhrsw by 2^12 is ((x >> 2) + 1) >> 1, the same rounding.
    static VANTRICE_INLINE Vec RoundingShiftRight3(Vec x) {
        return Vec(_mm512_mulhrs_epi16(__m512i(x), _mm512_set1_epi16(1 << 12)));
    }

    // The compare of |diff| runs beside the multiply, into a mask the
    // multiply takes.
    static constexpr bool kThresholdOnMagnitude = true;
    static VANTRICE_INLINE Mask Greater(Vec a, Vec b) { return _mm512_cmpgt_epi16_mask(__m512i(a), __m512i(b)); }
    static VANTRICE_INLINE Vec ZeroUnless(Mask keep, Vec v) { return Vec(_mm512_maskz_mov_epi16(keep, __m512i(v))); }
    static VANTRICE_INLINE Mask LanesFrom(int first) { return static_cast<Mask>(~0u << first); }

    static VANTRICE_INLINE int SumLanes(Vec x) {
        return SumInt32Lanes(Int32Vec(_mm512_madd_epi16(__m512i(x), _mm512_set1_epi16(1))));
    }

    static VANTRICE_INLINE Int32Vec PairSums(Vec x) {
        return Int32Vec(_mm512_madd_epi16(__m512i(x), _mm512_set1_epi16(1)));
    }
    // Within each 128-bit chunk, by vshufps.
    static VANTRICE_INLINE Int32Vec PairUp(Int32Vec a, Int32Vec b) {
        const __m512 x = _mm512_castsi512_ps(__m512i(a)), y = _mm512_castsi512_ps(__m512i(b));
        return Int32Vec(_mm512_castps_si512(_mm512_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)))) +
               Int32Vec(_mm512_castps_si512(_mm512_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    // By shuffles: GCC 12 warns falsely of _mm512_extracti64x4_epi64.
    static VANTRICE_INLINE Int32x4 SumChunks(Int32Vec x) {
        typedef int32_t Int32x8 __attribute__((vector_size(32)));
        const Int32x8 halves = __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7) +
                               __builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15);
        return __builtin_shufflevector(halves, halves, 0, 1, 2, 3) + __builtin_shufflevector(halves, halves, 4, 5, 6, 7);
    }

    static VANTRICE_INLINE Vec Widened(const uint8_t* p) {
        return Vec(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
    }
};

}  // namespace
