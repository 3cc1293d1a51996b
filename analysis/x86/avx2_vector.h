// The AVX2 vector: 16 positions in 32 bytes. Include only where AVX2 is enabled.
#pragma once

#include <immintrin.h>

#include "analysis/vector_lanes.h"

namespace {

struct Avx2Vector : Lanes16<32> {
    static VANTRICE_INLINE Vec Abs(Vec x) { return Vec(_mm256_abs_epi16(__m256i(x))); }

    // pmulhrsw by 2^12 is ((x >> 2) + 1) >> 1, the same rounding: one
    // instruction for two.
    static VANTRICE_INLINE Vec RoundingShiftRight3(Vec x) {
        return Vec(_mm256_mulhrs_epi16(__m256i(x), _mm256_set1_epi16(1 << 12)));
    }

    // Against |diff| and 8t + 3 the pass ran 6-7% slower at threshold 3,
    // holding |diff| longer.
    static constexpr bool kThresholdOnMagnitude = false;

    static VANTRICE_INLINE int SumLanes(Vec x) {
        return SumInt32Lanes(Int32Vec(_mm256_madd_epi16(__m256i(x), _mm256_set1_epi16(1))));
    }

    static VANTRICE_INLINE Int32Vec PairSums(Vec x) {
        return Int32Vec(_mm256_madd_epi16(__m256i(x), _mm256_set1_epi16(1)));
    }
    // Within each 128-bit half, by vshufps: across them takes twice the shuffles.
    static VANTRICE_INLINE Int32Vec PairUp(Int32Vec a, Int32Vec b) {
        const __m256 x = _mm256_castsi256_ps(__m256i(a)), y = _mm256_castsi256_ps(__m256i(b));
        return Int32Vec(_mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)))) +
               Int32Vec(_mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    static VANTRICE_INLINE Int32x4 SumChunks(Int32Vec x) {
        return __builtin_shufflevector(x, x, 0, 1, 2, 3) + __builtin_shufflevector(x, x, 4, 5, 6, 7);
    }

    static VANTRICE_INLINE Vec Widened(const uint8_t* p) {
        return Vec(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    }
};

}  // namespace
