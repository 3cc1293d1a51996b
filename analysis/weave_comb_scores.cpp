#include "analysis/weave_comb_scores.h"

void WeaveCombScores(int& score_ab, int& score_ba, int64_t sum_ab, int64_t sum_ba, int row_size, int height) {
    // A frame of no area has nothing to comb; never divide by zero.
    const int64_t divisor = static_cast<int64_t>(row_size) * height;
    if (divisor == 0) {
        score_ab = 0;
        score_ba = 0;
        return;
    }
    score_ab = static_cast<int>(sum_ab * 1000 / divisor);
    score_ba = static_cast<int>(sum_ba * 1000 / divisor);
}
