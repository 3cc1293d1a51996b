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

    static VANTRICE_INLINE Vec Widened(const uint8_t* p) {
        return Vec(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
    }
};

}  // namespace
