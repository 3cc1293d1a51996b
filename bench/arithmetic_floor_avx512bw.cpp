#include <immintrin.h>

#include <cstdint>

#include "analysis/x86/weave_comb_avx512bw_step.h"
#include "bench/arithmetic_floor.h"

namespace {

using namespace weave_comb_avx512bw;

// Stands for the kernel's masked load of a line: the masked move that keeps
// its even bytes.
VANTRICE_INLINE __m512i Luma(__m512i line) { return _mm512_maskz_mov_epi8(0x5555555555555555ull, line); }

VANTRICE_INLINE int64_t Walk(int64_t steps, bool thresholded, __m512i diff_limit) {
    __m512i a = _mm512_set1_epi16(90), b = _mm512_set1_epi16(20);
    Rolling even{}, odd{};
    __m512i ab = _mm512_setzero_si512(), ba = _mm512_setzero_si512();
    for (int64_t s = 0; s + 2 <= steps; s += 2) {
        // The empty asm hides the values, so every line is worked out anew,
        // as if it had just been loaded.
        asm volatile("" : "+v"(a), "+v"(b));
        Advance(Luma(a), Luma(b), even, odd, thresholded, diff_limit, ab, ba);
        asm volatile("" : "+v"(a), "+v"(b));
        Advance(Luma(a), Luma(b), odd, even, thresholded, diff_limit, ab, ba);
    }
    int16_t lanes[32];
    _mm512_storeu_si512(lanes, _mm512_add_epi16(ab, ba));
    return lanes[0] + lanes[31];
}

}  // namespace

int64_t ArithmeticFloorAvx512bw(int64_t steps, int threshold) {
    if (threshold > 0) return Walk(steps, true, _mm512_set1_epi16(static_cast<short>(8 * threshold + 3)));
    return Walk(steps, false, _mm512_setzero_si512());
}
