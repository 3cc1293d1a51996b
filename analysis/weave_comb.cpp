/*
 * Forwards the plain two-field pass to WeaveCombReference, so both names give identical scores.
 */
#include "analysis/weave_comb.h"

void WeaveComb(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b,
               int row_size, int height, int pitch, int threshold) {
    WeaveCombReference(score_ab, score_ba, field_a, field_b, row_size, height, pitch, threshold);
}
