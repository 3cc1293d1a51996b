// Stands in for the compiler's <immintrin.h> when the AVX-512BW fused pass is
// built for CPUs without AVX-512: SIMDe's portable versions of the same
// intrinsics, so that the pass's own source runs and is checked here too.
#pragma once

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

// What SIMDe 0.7 lacks, or aliases with the wrong arguments.
#undef _mm512_madd_epi16
#define _mm512_madd_epi16(a, b) simde_mm512_madd_epi16(a, b)

typedef simde__mmask64 __mmask64;

// Reads only the bytes the mask selects, as the instruction does, so that
// the fenced-frame tests see every byte the pass would read.
inline simde__m512i _mm512_maskz_loadu_epi8(__mmask64 mask, const void* p) {
    uint8_t bytes[64] = {};
    for (int i = 0; i < 64; ++i)
        if ((mask >> i) & 1) bytes[i] = static_cast<const uint8_t*>(p)[i];
    simde__m512i v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

inline simde__mmask32 _mm512_cmpgt_epi16_mask(simde__m512i a, simde__m512i b) {
    int16_t x[32], y[32];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    simde__mmask32 mask = 0;
    for (int i = 0; i < 32; ++i)
        if (x[i] > y[i]) mask |= simde__mmask32{1} << i;
    return mask;
}

inline simde__m512i _mm512_maskz_mulhrs_epi16(simde__mmask32 mask, simde__m512i a, simde__m512i b) {
    return simde_mm512_maskz_mov_epi16(mask, simde_mm512_mulhrs_epi16(a, b));
}
