#pragma once

#include <cstdint>

// The scores from the two sums of a weave and its reverse:
// sum x 1000 / (row_size x height), 0 for a frame of no area. Kept out of
// the vector passes' translation units so that it is compiled for the
// baseline CPU.
void WeaveCombScores(int& score_ab, int& score_ba, int64_t sum_ab, int64_t sum_ba, int row_size, int height);
