// Byte sums by psadbw, at each vector width. Only the benchmark uses these, so
// per-function target attributes are enough.
#include "bench/read_frames.h"

#include <immintrin.h>

namespace {

// Adds the bytes the vector loops leave over, one at a time: at most 127, 63 or 15 of them. With
// `from` equal to `size` it reads nothing and returns 0.
uint64_t SumTail(const uint8_t* bytes, size_t from, size_t size) {
    uint64_t sum = 0;
    for (size_t i = from; i < size; ++i) sum += bytes[i];
    return sum;
}

// Call only once the CPU is known to have AVX-512BW. Two running sums let neighbouring additions
// proceed without waiting for each other.
__attribute__((target("avx512bw"))) uint64_t SumAvx512(const uint8_t* bytes, size_t size) {
    __m512i s0 = _mm512_setzero_si512(), s1 = _mm512_setzero_si512();
    const __m512i zero = _mm512_setzero_si512();
    size_t i = 0;
    // Whole blocks only, so no load passes the end: 300 bytes take two rounds, and the tail adds
    // the last 44.
    for (; i + 128 <= size; i += 128) {
        // Against zero, the sum of absolute differences is the plain sum of each eight bytes, at
        // most 8 * 255 = 2040 per 64-bit lane.
        s0 = _mm512_add_epi64(s0, _mm512_sad_epu8(_mm512_loadu_si512(bytes + i), zero));
        s1 = _mm512_add_epi64(s1, _mm512_sad_epu8(_mm512_loadu_si512(bytes + i + 64), zero));
    }
    uint64_t lanes[8];
    _mm512_storeu_si512(lanes, _mm512_add_epi64(s0, s1));
    uint64_t sum = 0;
    for (uint64_t lane : lanes) sum += lane;
    return sum + SumTail(bytes, i, size);
}

__attribute__((target("avx2"))) uint64_t SumAvx2(const uint8_t* bytes, size_t size) {
    __m256i s0 = _mm256_setzero_si256(), s1 = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    // 100 bytes take one round here and leave 36 to the tail.
    for (; i + 64 <= size; i += 64) {
        s0 = _mm256_add_epi64(s0,
                              _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), zero));
        s1 = _mm256_add_epi64(
            s1, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32)), zero));
    }
    uint64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(s0, s1));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + SumTail(bytes, i, size);
}

// Needs no target attribute or CPU check on x86-64, where SSE2 is always present, so it serves as
// the fallback.
uint64_t SumSse2(const uint8_t* bytes, size_t size) {
    __m128i s = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= size; i += 16)
        s = _mm_add_epi64(
            s, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), _mm_setzero_si128()));
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), s);
    return lanes[0] + lanes[1] + SumTail(bytes, i, size);
}

}  // namespace

// The widest level is tested first, since a CPU with AVX-512BW normally reports AVX2 too and would
// otherwise stop there.
uint64_t SumBytes(const uint8_t* bytes, size_t size) {
    if (__builtin_cpu_supports("avx512bw")) return SumAvx512(bytes, size);
    if (__builtin_cpu_supports("avx2")) return SumAvx2(bytes, size);
    return SumSse2(bytes, size);
}

// Repeats the tests of SumBytes in the same order; change both together, or the label names the
// wrong loop.
const char* SumBytesLevel() {
    if (__builtin_cpu_supports("avx512bw")) return "avx512bw";
    if (__builtin_cpu_supports("avx2")) return "avx2";
    return "sse2";
}
