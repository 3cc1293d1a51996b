// The SSE2 vector: 8 positions in 16 bytes. Include only where SSE2 is enabled.
#pragma once

#include <emmintrin.h>

#include "analysis/vector_lanes.h"

namespace {

struct Sse2Vector : Lanes16<16> {
    // SSE2 lacks pabsw and pmulhrsw: |x| is max(x, -x) and the reduction an
    // add and a shift.
    static VANTRICE_INLINE Vec Abs(Vec x) { return Vec(_mm_max_epi16(__m128i(x), __m128i(-x))); }
    static VANTRICE_INLINE Vec RoundingShiftRight3(Vec x) { return (x + 4) >> 3; }

    // Against |diff| and 8t + 3 the pass ran 20% slower at threshold 3,
    // holding |diff| longer.
    static constexpr bool kThresholdOnMagnitude = false;

    static VANTRICE_INLINE int SumLanes(Vec x) {
        return SumInt32Lanes(Int32Vec(_mm_madd_epi16(__m128i(x), _mm_set1_epi16(1))));
    }

    static VANTRICE_INLINE Int32Vec PairSums(Vec x) { return Int32Vec(_mm_madd_epi16(__m128i(x), _mm_set1_epi16(1))); }
    // shufps picks from two vectors at once.
    static VANTRICE_INLINE Int32Vec PairUp(Int32Vec a, Int32Vec b) {
        const __m128 x = _mm_castsi128_ps(__m128i(a)), y = _mm_castsi128_ps(__m128i(b));
        return Int32Vec(_mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)))) +
               Int32Vec(_mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    static VANTRICE_INLINE Int32x4 SumChunks(Int32Vec x) { return x; }

    static VANTRICE_INLINE Vec Widened(const uint8_t* p) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return Vec(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    }
};

}  // namespace
