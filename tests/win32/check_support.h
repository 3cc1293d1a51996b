// What the Win32 checks of the fused passes share: a case name for fault
// reports, calls made with the stack at a chosen misalignment, the
// comparison with the reference of a layout, and random frames. They are
// built with the plugin's ABI, which has no C++ library: a small generator
// and an owned byte buffer stand in for <random> and <vector>.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t operator()() {  // xorshift32
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int Between(int low, int high) { return low + static_cast<int>((*this)() % static_cast<uint32_t>(high - low + 1)); }

private:
    uint32_t state_;
};

class Bytes {
public:
    explicit Bytes(size_t size) : data_(new uint8_t[size]()), size_(size) {}
    Bytes(Bytes&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr; }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { delete[] data_; }
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t i) { return data_[i]; }

private:
    uint8_t* data_;
    size_t size_;
};

inline int failures = 0;
inline char current_case[256] = "start";  // named in the report of a fault

// A fault inside a kernel ends the run with the case that caused it.
inline LONG WINAPI ReportFault(EXCEPTION_POINTERS* info) {
    std::printf("FAILED: %s: exception 0x%08lx\n", current_case,
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(nullptr);
    ExitProcess(1);
}

// Calls `function` (cdecl) with `count` (at least 1) 4-byte arguments,
// its stack pointer at entry (skew + 4 x count + 4) bytes below a 64-byte
// boundary: the skews 0, 4, ..., 60 give every alignment a caller that keeps
// only the 4 bytes of 32-bit Windows may hand over.
__attribute__((noinline)) inline void CallWithStackSkew(const void* function, const uint32_t* args, int count,
                                                        unsigned skew) {
    asm volatile(
        "movl %%esp, %%ebx\n\t"
        "andl $-64, %%esp\n\t"
        "subl %%ecx, %%esp\n\t"
        "1:\n\t"
        "pushl -4(%%edi,%%edx,4)\n\t"
        "decl %%edx\n\t"
        "jnz 1b\n\t"
        "call *%%eax\n\t"
        "movl %%ebx, %%esp\n\t"
        : "+a"(function), "+c"(skew), "+D"(args), "+d"(count)
        :
        : "ebx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
}

// A frame with random luma in a range around 128 and junk padding: YUY2
// with junk chroma, or planar luma in every byte.
inline Bytes RandomFrame(int pitch, int height, Random& random, int luma_range, LumaLayout layout) {
    Bytes frame(static_cast<size_t>(pitch) * height + 64);
    const int luma_low = 128 - luma_range / 2, luma_high = 127 + (luma_range + 1) / 2;
    const bool planar = layout == LumaLayout::kPlanar;
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i % 2 && !planar ? random.Between(0, 255) : random.Between(luma_low, luma_high));
    return frame;
}

inline const char* LayoutName(LumaLayout layout) { return layout == LumaLayout::kPlanar ? "planar" : "yuy2"; }

// One call of a fused pass: the pass and its seven 4-byte arguments.
struct FusedCall {
    WeaveCombFusedFunction function;
    int* scores;
    const uint8_t* current;
    const uint8_t* next;
    int row_size;
    int height;
    int pitch;
    int threshold;
};

static_assert(sizeof(FusedCall) == 32, "the pass and its seven 4-byte arguments");

// Calls the pass with the stack at the given skew and compares its scores
// with those of the layout's reference; a mismatch is printed and counted.
inline void CompareWithReference(const char* level, LumaLayout layout, FusedCall call, unsigned skew) {
    int want[10], got[10];
    WeaveCombFusedOf(layout, WeaveCombLevel::kPlain)(want, call.current, call.next, call.row_size, call.height,
                                                     call.pitch, call.threshold);
    for (int& s : got) s = -7;
    call.scores = got;
    CallWithStackSkew(reinterpret_cast<const void*>(call.function), reinterpret_cast<const uint32_t*>(&call.scores), 7,
                      skew);
    for (int c = 0; c < 10; ++c)
        if (got[c] != want[c]) {
            ++failures;
            std::printf("FAILED: %s %s row_size %d height %d pitch %d threshold %d skew %u column %d: %d, reference %d\n",
                        level, LayoutName(layout), call.row_size, call.height, call.pitch, call.threshold, skew, c,
                        got[c], want[c]);
            return;
        }
}
