// Comb scores of two fields woven in both vertical orders.
//
// Pure computation: byte pointers and integers in, two integers out. Fields
// are addressed by their line 0 inside a frame buffer; their lines lie
// 2 * pitch apart. Only the bytes at even offsets below row_size are read
// (the luma of a YUY2 line).
#pragma once

#include <cstdint>

// score_ab: the weave a over b (a on the even frame lines); score_ba: b over a.
// The plain pass: what the filter runs is the fused pass of all ten weaves
// (weave_comb_fused.h), which gives exactly these scores.
void WeaveComb(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b,
               int row_size, int height, int pitch, int threshold);

// The same pass under the name the tests use: the reference every faster
// pass must match bit for bit.
void WeaveCombReference(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b,
                        int row_size, int height, int pitch, int threshold);

// The same scores for planar luma: `width` contiguous samples per line. They
// equal those of a YUY2 line with the same luma, so the divisor is that
// line's size, 2 x width x height.
void WeaveCombPlanarReference(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int width,
                              int height, int pitch, int threshold);

// The two raw sums behind the reference's scores, over part of the fields:
// the luma at byte offsets first_byte, first_byte + step, ... below end_byte
// (step 2 for YUY2, 1 for planar luma) on the scored lines k in
// [first_line, end_line). A whole frame is bytes 0 to row_size and k from 3
// to (height - 15) / 2 + 3 (none below a height of 15).
void WeaveCombSumsReference(int64_t& sum_ab, int64_t& sum_ba, const uint8_t* field_a, const uint8_t* field_b,
                            int first_byte, int end_byte, int step, int first_line, int end_line, int pitch,
                            int threshold);
