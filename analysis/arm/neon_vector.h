// The NEON vector of AArch64: 8 positions in 16 bytes.
#pragma once

#include <arm_neon.h>

#include "analysis/vector_lanes.h"

namespace {

// Supplies the fused and block passes with the steps Lanes16 leaves to each target; SumLanes and
// PairSums widen to 32 bits while adding, so totals above 32767 do not wrap.
struct NeonVector : Lanes16<16> {
    static VANTRICE_INLINE Vec Abs(Vec x) { return Vec(vabsq_s16(int16x8_t(x))); }
    // srshr rounds as the reduction does.
    static VANTRICE_INLINE Vec RoundingShiftRight3(Vec x) { return Vec(vrshrq_n_s16(int16x8_t(x), 3)); }
    static constexpr bool kThresholdOnMagnitude = false;
    static VANTRICE_INLINE int SumLanes(Vec x) { return vaddlvq_s16(int16x8_t(x)); }
    static VANTRICE_INLINE Vec Widened(const uint8_t* p) { return Vec(vreinterpretq_s16_u16(vmovl_u8(vld1_u8(p)))); }
    static VANTRICE_INLINE Int32Vec PairSums(Vec x) { return Int32Vec(vpaddlq_s16(int16x8_t(x))); }
    // Sums of a's neighbours fill the low half, b's the high: {1,2,3,4} and {5,6,7,8} give
    // {3,7,11,15}.
    static VANTRICE_INLINE Int32Vec PairUp(Int32Vec a, Int32Vec b) {
        return Int32Vec(vpaddq_s32(int32x4_t(a), int32x4_t(b)));
    }
    static VANTRICE_INLINE Int32x4 SumChunks(Int32Vec x) { return x; }
};

}  // namespace
