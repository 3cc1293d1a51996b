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

// Where a line keeps its luma: YUY2 at the even bytes, planar luma in every
// byte. row_size is a line's picture bytes in that layout; the scores of a
// planar line of W samples are those of a YUY2 line of 2W bytes with the
// same luma.
enum class LumaLayout { kYuy2, kPlanar };

// The shape of every fused pass, of either layout.
using WeaveCombFusedFunction = void (*)(int* scores, const uint8_t* current, const uint8_t* next, int row_size,
                                        int height, int pitch, int threshold);

// Dispatches to the fastest version this CPU runs (see weave_comb_dispatch.h).
void WeaveCombFused(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                    int threshold);

// Five WeaveCombReference calls: the reference every fused version must match.
void WeaveCombFusedReference(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
                             int pitch, int threshold);

// The planar-luma pass: row_size (width) samples per line, scored as the
// YUY2 line with the same luma. Dispatches as WeaveCombFused does.
void WeaveCombFusedPlanar(int* scores, const uint8_t* current, const uint8_t* next, int width, int height, int pitch,
                          int threshold);
void WeaveCombFusedPlanarReference(int* scores, const uint8_t* current, const uint8_t* next, int width, int height,
                                   int pitch, int threshold);

// The pass of a layout.
inline void WeaveCombFused(LumaLayout layout, int* scores, const uint8_t* current, const uint8_t* next, int row_size,
                           int height, int pitch, int threshold) {
    if (layout == LumaLayout::kPlanar)
        WeaveCombFusedPlanar(scores, current, next, row_size, height, pitch, threshold);
    else
        WeaveCombFused(scores, current, next, row_size, height, pitch, threshold);
}
