// The plain version, written for clarity: every faster pass is checked
// against it bit for bit.
#include "analysis/weave_comb.h"
#include "analysis/weave_comb_scores.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reduced difference, counted only when it clears the noise threshold.
int Counted(int diff, int threshold) {
    const int reduced = (diff + 4) >> 3;
    return reduced > threshold ? reduced : 0;
}

// The two sums over the whole frame: the luma at offsets 0, step, 2 step,
// ... below row_end on every scored line.
void SumWeaves(int64_t& sum_ab, int64_t& sum_ba, const uint8_t* field_a, const uint8_t* field_b, int row_end,
               int step, int height, int pitch, int threshold) {
    const int scored_lines = height < 15 ? 0 : (height - 15) / 2 + 1;
    WeaveCombSumsReference(sum_ab, sum_ba, field_a, field_b, 0, row_end, step, 3, scored_lines + 3, pitch,
                           threshold);
}

}  // namespace

void WeaveCombSumsReference(int64_t& sum_ab, int64_t& sum_ba, const uint8_t* field_a, const uint8_t* field_b,
                            int first_byte, int end_byte, int step, int first_line, int end_line, int pitch,
                            int threshold) {
    // 64-bit sums: frames beyond 8K would overflow 32 bits; below that the
    // result is the same as with 32-bit sums.
    sum_ab = 0;
    sum_ba = 0;
    const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
    for (int k = first_line; k < end_line; ++k) {
        const uint8_t* a0 = field_a + (k - 1) * field_pitch;
        const uint8_t* b0 = field_b + (k - 1) * field_pitch;
        for (int x = first_byte; x < end_byte; x += step) {
            // a[k-1], a[k], a[k+1], a[k+2] and likewise for b.
            const int am = a0[x], ak = a0[x + field_pitch], ap = a0[x + 2 * field_pitch], aq = a0[x + 3 * field_pitch];
            const int bm = b0[x], bk = b0[x + field_pitch], bp = b0[x + 2 * field_pitch], bq = b0[x + 3 * field_pitch];
            const int ma = am + 3 * ak + 3 * ap + aq;
            const int mb = bm + 3 * bk + 3 * bp + bq;
            const int la_k = 2 * (am + 2 * ak + ap);
            const int la_k1 = 2 * (ak + 2 * ap + aq);
            const int lb_k = 2 * (bm + 2 * bk + bp);
            const int lb_k1 = 2 * (bk + 2 * bp + bq);
            sum_ab += Counted(std::abs(ma - lb_k), threshold) + Counted(std::abs(mb - la_k1), threshold);
            sum_ba += Counted(std::abs(mb - la_k), threshold) + Counted(std::abs(ma - lb_k1), threshold);
        }
    }
}

void WeaveCombReference(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                        int height, int pitch, int threshold) {
    int64_t sum_ab, sum_ba;
    SumWeaves(sum_ab, sum_ba, field_a, field_b, row_size, 2, height, pitch, threshold);
    WeaveCombScores(score_ab, score_ba, sum_ab, sum_ba, row_size, height);
}

void WeaveComb(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size, int height,
               int pitch, int threshold) {
    WeaveCombReference(score_ab, score_ba, field_a, field_b, row_size, height, pitch, threshold);
}

void WeaveCombPlanarReference(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int width,
                              int height, int pitch, int threshold) {
    int64_t sum_ab, sum_ba;
    SumWeaves(sum_ab, sum_ba, field_a, field_b, width, 1, height, pitch, threshold);
    // Normalised as the YUY2 line of the same luma, 2 x width bytes long.
    WeaveCombScores(score_ab, score_ba, sum_ab, sum_ba, 2 * width, height);
}
