// Packing one line of 8-bit 4:2:2 planar samples into YUY2 (Y U Y V, luma
// at even bytes) and back. For an odd width the line holds 2 * width bytes:
// the last pixel keeps its luma and U; its V has no place in the row (the
// unpacker gives it the neutral value 128).
#pragma once

#include <cstdint>

// y: width samples, u and v: (width + 1) / 2 samples; out: 2 * width bytes.
void PackLineToYUY2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width);
// in: 2 * width bytes; y: width, u and v: (width + 1) / 2 samples.
void UnpackLineFromYUY2(const uint8_t* in, uint8_t* y, uint8_t* u, uint8_t* v, int width);
