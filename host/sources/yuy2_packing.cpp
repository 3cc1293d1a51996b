/*
 * Converts single lines between separate Y, U, V arrays and interleaved YUY2. Both directions
 * share one scheme: an SSE2 loop takes blocks of 16 pixels, a scalar loop continues from the same
 * index, and a final step handles an odd last pixel. At width 35 that is 32, 2 and 1 pixels.
 */
#include "host/sources/yuy2_packing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void PackLineToYUY2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width) {
    const int pairs = width / 2;
    int i = 0;
#if defined(__SSE2__)
    // 16 pixels per step: interleave U and V, then luma with the chroma pairs.
    for (; i + 8 <= pairs; i += 8) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * i));
        const __m128i uu = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i));
        const __m128i vv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i));
        const __m128i uv = _mm_unpacklo_epi8(uu, vv);
        // Each chroma pair falls between two lumas, giving Y0 U0 Y1 V0; the low half yields the
        // first 8 pixels, the high half the next 8.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi8(luma, uv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), _mm_unpackhi_epi8(luma, uv));
    }
#endif
    for (; i < pairs; ++i) {
        out[4 * i] = y[2 * i];
        out[4 * i + 1] = u[i];
        out[4 * i + 2] = y[2 * i + 1];
        out[4 * i + 3] = v[i];
    }
    // At width 5, pairs is 2, so y[4] and u[2] go to bytes 8 and 9, and v[2] is not read.
    if (width & 1) {
        out[4 * pairs] = y[2 * pairs];
        out[4 * pairs + 1] = u[pairs];
    }
}

void UnpackLineFromYUY2(const uint8_t* in, uint8_t* y, uint8_t* u, uint8_t* v, int width) {
    const int pairs = width / 2;
    int i = 0;
#if defined(__SSE2__)
    // Keeps the even byte of each 16-bit lane, which is luma. Clearing the high byte keeps values
    // within 255, so the saturating pack leaves them unchanged.
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; i + 8 <= pairs; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i + 16));
        const __m128i luma = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 2 * i), luma);
        const __m128i uv = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));  // U V U V ...
        const __m128i uu = _mm_packus_epi16(_mm_and_si128(uv, low), _mm_setzero_si128());
        const __m128i vv = _mm_packus_epi16(_mm_srli_epi16(uv, 8), _mm_setzero_si128());
        // Only the low 8 bytes hold samples, and storing just those avoids writing past the end of
        // the chroma arrays.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + i), uu);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + i), vv);
    }
#endif
    for (; i < pairs; ++i) {
        y[2 * i] = in[4 * i];
        u[i] = in[4 * i + 1];
        y[2 * i + 1] = in[4 * i + 2];
        v[i] = in[4 * i + 3];
    }
    if (width & 1) {
        y[2 * pairs] = in[4 * pairs];
        u[pairs] = in[4 * pairs + 1];
        v[pairs] = 128;
    }
}
