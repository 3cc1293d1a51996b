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

// How the SSE2 and AVX2 kernels cover a row with vectors of vector_bytes
// (row_size above vector_bytes). The full columns start at offset 0 and end
// at or before the last even offset, never on the odd byte after it. The
// positions left over are scored by one tail vector ending exactly at the
// last even offset: it starts at an odd offset, so its luma sits in the high
// bytes, and its lanes below tail_first_lane were counted already.
struct ColumnPlan {
    int full_columns;
    int tail_offset;  // -1: no tail
    int tail_first_lane;
};

inline ColumnPlan PlanColumns(int row_size, int vector_bytes) {
    const int last_byte = (row_size - 1) & ~1;
    const int full_columns = (last_byte + 1) / vector_bytes;
    const int covered = full_columns * vector_bytes;
    const int tail_offset = covered <= last_byte ? last_byte - vector_bytes + 1 : -1;
    return {full_columns, tail_offset, (covered - tail_offset - 1) / 2};
}

// The scores from the two sums (the reference's too): sum x 1000 / (row_size x height), 0 for a
// frame of no area. Kept out of the kernels' translation units so that it is
// compiled for the baseline CPU.
void WeaveCombScores(int& score_ab, int& score_ba, int64_t sum_ab, int64_t sum_ba, int row_size, int height);
