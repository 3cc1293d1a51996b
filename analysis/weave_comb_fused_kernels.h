// The fused passes behind WeaveCombFused, one per instruction set. Each gives
// exactly the scores of WeaveCombFusedReference and reads no byte that it
// does not read; each may run only on a CPU that has its instruction set.
#pragma once

#include <cstdint>

void WeaveCombFusedSse2(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                        int threshold);
void WeaveCombFusedAvx2(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                        int threshold);
void WeaveCombFusedAvx512bw(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
                            int pitch, int threshold);

// The fused passes keep one sum per score, indexed by column. Each weave's
// pair of columns: the pass scores field a against field b and adds a over b
// to column ab, b over a to column ba.
enum FusedField { kCt, kCb, kNt, kNb };
struct FusedPair {
    FusedField a, b;
    int ab, ba;
};
inline constexpr FusedPair kFusedPairs[5] = {
    {kCt, kCb, 0, 3}, {kCt, kNb, 1, 5}, {kNt, kCb, 2, 4}, {kCt, kNt, 6, 9}, {kCb, kNb, 8, 7},
};

// The ten scores from the ten sums (see WeaveCombScores).
void WeaveCombFusedScores(int* scores, const int64_t* sums, int row_size, int height);
