// All ten comb scores of one frame request in one pass over two frames.
//
// The four fields are the top and bottom fields of the current frame (Ct at
// `current`, Cb = Ct + pitch) and of the next frame (Nt at `next`,
// Nb = Nt + pitch), all of one geometry. scores[c] is the score of column c
// of the log, each exactly as WeaveComb gives it:
//   0 Ct/Cb  1 Ct/Nb  2 Nt/Cb  3 Cb/Ct  4 Cb/Nt
//   5 Nb/Ct  6 Ct/Nt  7 Nb/Cb  8 Cb/Nb  9 Nt/Ct
// where x/y is the weave x over y.
#pragma once

#include <cstdint>

// Dispatches to the fastest version this CPU runs (the level WeaveComb runs,
// see weave_comb_dispatch.h).
void WeaveCombFused(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                    int threshold);

// Five WeaveCombReference calls: the reference every fused version must match.
void WeaveCombFusedReference(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
                             int pitch, int threshold);
