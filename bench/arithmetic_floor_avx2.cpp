#include <immintrin.h>

#include <cstdint>

#include "analysis/x86/weave_comb_avx2_step.h"
#include "analysis/x86/weave_comb_fused_avx2_step.h"
#include "bench/arithmetic_floor.h"

namespace {

using namespace weave_comb_avx2;

// Stands for the kernel's load of a line: the mask that keeps its luma.
VANTRICE_INLINE __m256i Luma(__m256i line) { return _mm256_and_si256(line, _mm256_set1_epi16(0x00FF)); }

VANTRICE_INLINE int64_t Walk(int64_t steps, bool thresholded, __m256i threshold) {
    __m256i a = _mm256_set1_epi16(90), b = _mm256_set1_epi16(20);
    Rolling even{}, odd{};
    __m256i ab = _mm256_setzero_si256(), ba = _mm256_setzero_si256();
    for (int64_t s = 0; s + 2 <= steps; s += 2) {
        // The empty asm hides the values, so every line is worked out anew,
        // as if it had just been loaded.
        asm volatile("" : "+x"(a), "+x"(b));
        Advance(Luma(a), Luma(b), even, odd, thresholded, threshold, ab, ba);
        asm volatile("" : "+x"(a), "+x"(b));
        Advance(Luma(a), Luma(b), odd, even, thresholded, threshold, ab, ba);
    }
    return _mm256_extract_epi16(ab, 0) + _mm256_extract_epi16(ba, 15);
}

}  // namespace

int64_t ArithmeticFloorAvx2(int64_t steps, int threshold) {
    if (threshold > 0) return Walk(steps, true, _mm256_set1_epi16(static_cast<short>(threshold)));
    return Walk(steps, false, _mm256_setzero_si256());
}

namespace {

namespace fused = weave_comb_fused_avx2;

// The fused pass's arithmetic for one vector of positions and one line: the
// four fields' line sums, then the five pairs' differences into ten sums.
VANTRICE_INLINE int64_t FusedWalk(int64_t steps, bool thresholded, __m256i threshold) {
    __m256i lines[4] = {_mm256_set1_epi16(90), _mm256_set1_epi16(20), _mm256_set1_epi16(60), _mm256_set1_epi16(33)};
    fused::Rolling rolling[4] = {};
    __m256i sums[10];
    for (__m256i& s : sums) s = _mm256_setzero_si256();
    for (int64_t s = 0; s < steps; ++s) {
        fused::LineSums line[4];
        for (int f = 0; f < 4; ++f) {
            // As in the kernel: each field line's luma worked out anew, as if just loaded.
            asm volatile("" : "+x"(lines[f]));
            line[f] = fused::Advance(rolling[f], Luma(lines[f]));
        }
        fused::AddPairLine(line[0], line[1], thresholded, threshold, sums[0], sums[3]);
        fused::AddPairLine(line[0], line[3], thresholded, threshold, sums[1], sums[5]);
        fused::AddPairLine(line[2], line[1], thresholded, threshold, sums[2], sums[4]);
        fused::AddPairLine(line[0], line[2], thresholded, threshold, sums[6], sums[9]);
        fused::AddPairLine(line[1], line[3], thresholded, threshold, sums[8], sums[7]);
    }
    int64_t total = 0;
    for (const __m256i& s : sums) total += _mm256_extract_epi16(s, 0);
    return total;
}

}  // namespace

int64_t FusedArithmeticFloorAvx2(int64_t steps, int threshold) {
    if (threshold > 0) return FusedWalk(steps, true, _mm256_set1_epi16(static_cast<short>(threshold)));
    return FusedWalk(steps, false, _mm256_setzero_si256());
}
