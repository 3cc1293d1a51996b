// The kernel pointer is a constant-initialised atomic that starts at a
// resolver, so loading the library runs no code of ours: the first call
// detects the CPU, installs the kernel and runs it.
#include "analysis/weave_comb_dispatch.h"

#include <atomic>
#include <initializer_list>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"
#include "analysis/weave_comb_kernels.h"

namespace {

using Kernel = WeaveCombKernel;

void ResolveAndRun(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                   int height, int pitch, int threshold);

constinit std::atomic<Kernel> g_kernel{&ResolveAndRun};

void ResolveAndRunFused(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                        int threshold);

constinit std::atomic<WeaveCombFusedFunction> g_fused{&ResolveAndRunFused};

#if defined(__i386__) || defined(__x86_64__)
#define VANTRICE_X86 1
#else
#define VANTRICE_X86 0
#endif

Kernel KernelOf(WeaveCombLevel level) {
    switch (level) {
#if VANTRICE_X86
        case WeaveCombLevel::kSse2: return &WeaveCombSse2;
        case WeaveCombLevel::kAvx2: return &WeaveCombAvx2;
        case WeaveCombLevel::kAvx512bw: return &WeaveCombAvx512bw;
#endif
        default: return &WeaveCombReference;
    }
}

void ResolveAndRun(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size,
                   int height, int pitch, int threshold) {
    const Kernel best = KernelOf(WeaveCombBestLevel());
    // Keep a level forced meanwhile by another thread.
    Kernel expected = &ResolveAndRun;
    g_kernel.compare_exchange_strong(expected, best, std::memory_order_relaxed);
    g_kernel.load(std::memory_order_relaxed)(score_ab, score_ba, field_a, field_b, row_size, height, pitch, threshold);
}

void ResolveAndRunFused(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                        int threshold) {
    const WeaveCombFusedFunction best = WeaveCombFusedOf(WeaveCombBestLevel());
    WeaveCombFusedFunction expected = &ResolveAndRunFused;
    g_fused.compare_exchange_strong(expected, best, std::memory_order_relaxed);
    g_fused.load(std::memory_order_relaxed)(scores, current, next, row_size, height, pitch, threshold);
}

}  // namespace

WeaveCombFusedFunction WeaveCombFusedOf(WeaveCombLevel level) {
    switch (level) {
#if VANTRICE_X86
        case WeaveCombLevel::kSse2: return &WeaveCombFusedSse2;
        case WeaveCombLevel::kAvx2: return &WeaveCombFusedAvx2;
        case WeaveCombLevel::kAvx512bw: return &WeaveCombFusedAvx512bw;
#endif
        default: return &WeaveCombFusedReference;
    }
}

WeaveCombFusedFunction WeaveCombFusedActive() {
    WeaveCombFusedFunction current = g_fused.load(std::memory_order_relaxed);
    if (current != &ResolveAndRunFused) return current;
    WeaveCombFusedFunction expected = &ResolveAndRunFused;
    if (!g_fused.compare_exchange_strong(expected, WeaveCombFusedOf(WeaveCombBestLevel()), std::memory_order_relaxed))
        return expected;
    return g_fused.load(std::memory_order_relaxed);
}

const char* WeaveCombLevelName(WeaveCombLevel level) {
    switch (level) {
        case WeaveCombLevel::kPlain: return "plain";
        case WeaveCombLevel::kSse2: return "sse2";
        case WeaveCombLevel::kAvx2: return "avx2";
        case WeaveCombLevel::kAvx512bw: return "avx512bw";
    }
    return "unknown";
}

#if VANTRICE_X86
namespace {

// The state components the operating system saves (XCR0): wider registers
// are usable only when it saves them on a context switch.
unsigned SavedRegisterState() {
    unsigned eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return eax;
}

// CPUID read directly: GCC's __builtin_cpu_supports would link libgcc's
// load-time constructor into the plugin.
bool X86Has(WeaveCombLevel level) {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool sse2 = edx & (1u << 26);
    if (level == WeaveCombLevel::kSse2) return sse2;
    const bool osxsave = ecx & (1u << 27), avx = ecx & (1u << 28);
    if (!sse2 || !osxsave || !avx) return false;
    const unsigned saved = SavedRegisterState();
    const unsigned ymm_state = 0x6, zmm_state = 0xE0;  // SSE|AVX; opmask|ZMM0-15 high|ZMM16-31
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool avx2 = ebx & (1u << 5), avx512f = ebx & (1u << 16), avx512bw = ebx & (1u << 30);
    const bool ymm = (saved & ymm_state) == ymm_state;
    if (level == WeaveCombLevel::kAvx2) return avx2 && ymm;
    if (level == WeaveCombLevel::kAvx512bw) return avx512f && avx512bw && ymm && (saved & zmm_state) == zmm_state;
    return false;
}

}  // namespace
#endif

bool WeaveCombCpuHas(WeaveCombLevel level) {
    if (level == WeaveCombLevel::kPlain) return true;
#if VANTRICE_X86
    return X86Has(level);
#else
    return false;
#endif
}

WeaveCombLevel WeaveCombBestLevel() {
    for (WeaveCombLevel level : {WeaveCombLevel::kAvx512bw, WeaveCombLevel::kAvx2, WeaveCombLevel::kSse2})
        if (WeaveCombCpuHas(level)) return level;
    return WeaveCombLevel::kPlain;
}

bool ForceWeaveCombLevel(WeaveCombLevel level) {
    if (!WeaveCombCpuHas(level)) return false;
    g_kernel.store(KernelOf(level), std::memory_order_relaxed);
    g_fused.store(WeaveCombFusedOf(level), std::memory_order_relaxed);
    return true;
}

WeaveCombKernel WeaveCombActiveKernel() {
    Kernel current = g_kernel.load(std::memory_order_relaxed);
    if (current == &ResolveAndRun) {
        current = KernelOf(WeaveCombBestLevel());
        Kernel expected = &ResolveAndRun;
        if (!g_kernel.compare_exchange_strong(expected, current, std::memory_order_relaxed)) current = expected;
    }
    return current;
}

WeaveCombKernel ExchangeWeaveCombKernel(WeaveCombKernel kernel) {
    const Kernel previous = g_kernel.exchange(kernel, std::memory_order_relaxed);
    return previous == &ResolveAndRun ? KernelOf(WeaveCombBestLevel()) : previous;
}

WeaveCombLevel WeaveCombActiveLevel() {
    const Kernel current = WeaveCombActiveKernel();
    for (WeaveCombLevel level : {WeaveCombLevel::kAvx512bw, WeaveCombLevel::kAvx2, WeaveCombLevel::kSse2})
        if (current == KernelOf(level)) return level;
    return WeaveCombLevel::kPlain;
}

void WeaveComb(int& score_ab, int& score_ba, const uint8_t* field_a, const uint8_t* field_b, int row_size, int height,
               int pitch, int threshold) {
    g_kernel.load(std::memory_order_relaxed)(score_ab, score_ba, field_a, field_b, row_size, height, pitch, threshold);
}

void WeaveCombFused(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                    int threshold) {
    g_fused.load(std::memory_order_relaxed)(scores, current, next, row_size, height, pitch, threshold);
}
