/*
 * Gets the ten scores by running a single-pair pass five times over the four fields, and turns the
 * fused passes' ten sums into scores; those passes also fall back to these references for rows
 * shorter than one column.
 */
#include "analysis/weave_comb.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"
#include "analysis/weave_comb_scores.h"

namespace {

using PairPass = void (*)(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                          int height, int pitch, int threshold);

// The five pairs of fields, each scored by one call of the pass for a pair.
void FivePairs(PairPass pass, int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
               int pitch, int threshold) {
    // Indexed by FusedField, so the order must stay kCt, kCb, kNt, kNb.
    const uint8_t* fields[4] = {current, current + pitch, next, next + pitch};
    // The pair {kNt, kCb, 2, 4} fills scores[2] and scores[4]; the five pairs write each column
    // once.
    for (const FusedPair& pair : kFusedPairs)
        pass(scores[pair.ab], scores[pair.ba], fields[pair.a], fields[pair.b], row_size, height, pitch, threshold);
}

}  // namespace

void WeaveCombFusedReference(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
                             int pitch, int threshold) {
    FivePairs(&WeaveCombReference, scores, current, next, row_size, height, pitch, threshold);
}

void WeaveCombFusedPlanarReference(int* scores, const uint8_t* current, const uint8_t* next, int width, int height,
                                   int pitch, int threshold) {
    // Width goes in undoubled, as the pair pass itself divides by 2 x width x height.
    FivePairs(&WeaveCombPlanarReference, scores, current, next, width, height, pitch, threshold);
}

const FusedPasses kFusedPassesPlain{&WeaveCombFusedReference, &WeaveCombFusedPlanarReference};

void WeaveCombFusedScores(int* scores, const int64_t* sums, int row_size, int height) {
    // Neighbouring columns are not a weave and its reverse here (0 is Ct/Cb, 1 is Ct/Nb), which is
    // harmless because WeaveCombScores divides each sum independently.
    for (int c = 0; c < 10; c += 2) WeaveCombScores(scores[c], scores[c + 1], sums[c], sums[c + 1], row_size, height);
}
