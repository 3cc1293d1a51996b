// A vector of 16-bit lanes and the operations every instruction set does
// alike, written once with the compiler's vector extensions: + - & >> and
// compares on Vec compile to each target's own instructions (paddw, vpaddw,
// add.8h, ...). An instruction set's vector type (analysis/x86/,
// analysis/arm/) derives from Lanes16 and adds the few operations it does
// its own way; analysis/weave_comb_fused_pass.h is written against the sum.
//
// Include only from a translation unit built for one instruction set.
#pragma once

#include <cstdint>
#include <cstring>

#define VANTRICE_INLINE inline __attribute__((always_inline))

// Internal linkage: every instruction set's translation unit compiles its own
// copy with its own flags, so the linker can never hand one target's code to
// another (the emulated AVX-512BW build of the tests links beside the real one).
namespace {

// Four 32-bit lanes: what a vector's 128-bit chunks add up to (SumChunks).
typedef int32_t Int32x4 __attribute__((vector_size(16)));

template <int kBytes>
struct Lanes16 {
    static constexpr int kLanes = kBytes / 2;
    typedef int16_t Vec __attribute__((vector_size(kBytes)));
    // All ones in the lanes where a compare holds; a target may use its own
    // mask registers instead.
    using Mask = Vec;

    static VANTRICE_INLINE Vec Splat(int value) { return Vec{} + static_cast<int16_t>(value); }

    static VANTRICE_INLINE Vec Load(const uint8_t* p) {
        Vec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // The luma of kLanes YUY2 positions: the low byte of each lane, read from
    // an even offset, or the high byte, read from the odd offset before one.
    static VANTRICE_INLINE Vec LowBytes(const uint8_t* p) { return Load(p) & 0x00FF; }
    static VANTRICE_INLINE Vec HighBytes(const uint8_t* p) { return Vec(UnsignedVec(Load(p)) >> 8); }

    static VANTRICE_INLINE Mask Greater(Vec a, Vec b) { return a > b; }
    static VANTRICE_INLINE Vec ZeroUnless(Mask keep, Vec v) { return v & keep; }

    // The lanes from `first` up.
    static VANTRICE_INLINE Mask LanesFrom(int first) {
        int16_t index[kLanes];
        for (int i = 0; i < kLanes; ++i) index[i] = static_cast<int16_t>(i);
        Vec lanes;
        std::memcpy(&lanes, index, sizeof lanes);
        return lanes >= static_cast<int16_t>(first);
    }

    typedef int32_t Int32Vec __attribute__((vector_size(kBytes)));

protected:
    typedef uint16_t UnsignedVec __attribute__((vector_size(kBytes)));

    static VANTRICE_INLINE int SumInt32Lanes(Int32Vec v) {
        int32_t lanes[kBytes / 4];
        std::memcpy(lanes, &v, sizeof lanes);
        int sum = 0;
        for (int32_t lane : lanes) sum += lane;
        return sum;
    }
};

}  // namespace
