#include "analysis/weave_comb.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"
#include "analysis/weave_comb_kernels.h"

void WeaveCombFusedReference(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
                             int pitch, int threshold) {
    const uint8_t* fields[4] = {current, current + pitch, next, next + pitch};
    for (const FusedPair& pair : kFusedPairs)
        WeaveCombReference(scores[pair.ab], scores[pair.ba], fields[pair.a], fields[pair.b], row_size, height, pitch,
                           threshold);
}

void WeaveCombFusedPlanarReference(int* scores, const uint8_t* current, const uint8_t* next, int width, int height,
                                   int pitch, int threshold) {
    const uint8_t* fields[4] = {current, current + pitch, next, next + pitch};
    for (const FusedPair& pair : kFusedPairs)
        WeaveCombPlanarReference(scores[pair.ab], scores[pair.ba], fields[pair.a], fields[pair.b], width, height, pitch,
                                 threshold);
}

// No vector pass of its own yet: the plain one on every CPU.
void WeaveCombFusedPlanar(int* scores, const uint8_t* current, const uint8_t* next, int width, int height, int pitch,
                          int threshold) {
    WeaveCombFusedPlanarReference(scores, current, next, width, height, pitch, threshold);
}

void WeaveCombFusedScores(int* scores, const int64_t* sums, int row_size, int height) {
    for (int c = 0; c < 10; c += 2) WeaveCombScores(scores[c], scores[c + 1], sums[c], sums[c + 1], row_size, height);
}
