// The kernels behind WeaveComb, one per instruction set. Each gives exactly
// the results of WeaveCombReference and reads no byte it does not read; each
// may run only on a CPU that has its instruction set.
#pragma once

#include <cstdint>

void WeaveCombSse2(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                   int height, int pitch, int threshold);
void WeaveCombAvx2(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                   int height, int pitch, int threshold);
void WeaveCombAvx512bw(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                       int height, int pitch, int threshold);

// The scores from the two sums (the reference's too): sum x 1000 / (row_size x height), 0 for a
// frame of no area. Kept out of the kernels' translation units so that it is
// compiled for the baseline CPU.
void WeaveCombScores(int& score_ab, int& score_ba, int64_t sum_ab, int64_t sum_ba, int row_size, int height);
