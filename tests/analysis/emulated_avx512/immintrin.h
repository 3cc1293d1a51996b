// Stands in for the compiler's <immintrin.h> when the AVX-512BW fused passes
// are built for CPUs without AVX-512: SIMDe's portable versions of the same
// intrinsics, so that the passes' own source runs and is checked here too.
#pragma once

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

// What SIMDe 0.7 lacks, or aliases with the wrong arguments.
#undef _mm512_madd_epi16
#define _mm512_madd_epi16(a, b) simde_mm512_madd_epi16(a, b)

typedef simde__mmask32 __mmask32;

inline simde__mmask32 _mm512_cmpgt_epi16_mask(simde__m512i a, simde__m512i b) {
    int16_t x[32], y[32];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    simde__mmask32 mask = 0;
    for (int i = 0; i < 32; ++i)
        if (x[i] > y[i]) mask |= simde__mmask32{1} << i;
    return mask;
}

inline simde__m512i _mm512_cvtepu8_epi16(simde__m256i a) {
    uint8_t bytes[32];
    std::memcpy(bytes, &a, sizeof bytes);
    int16_t lanes[32];
    for (int i = 0; i < 32; ++i) lanes[i] = bytes[i];
    simde__m512i v;
    std::memcpy(&v, lanes, sizeof v);
    return v;
}
