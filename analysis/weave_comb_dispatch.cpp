// The passes in use are one constant-initialised atomic pointer to a level's
// table, which starts at a table of resolvers, so loading the library runs no
// code of ours: the first call detects the CPU, installs the best level's
// table and runs its pass. Forcing a level swaps both layouts at once.
#include "analysis/weave_comb_dispatch.h"

#include <atomic>
#include <initializer_list>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define VANTRICE_X86 1
#else
#define VANTRICE_X86 0
#endif

#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"

namespace {

// Highest first.
constexpr WeaveCombLevel kVectorLevels[] = {WeaveCombLevel::kAvx512bw, WeaveCombLevel::kAvx2, WeaveCombLevel::kSse2,
                                            WeaveCombLevel::kNeon};

const FusedPasses& PassesOf(WeaveCombLevel level) {
    switch (level) {
#if VANTRICE_X86
        case WeaveCombLevel::kSse2: return kFusedPassesSse2;
        case WeaveCombLevel::kAvx2: return kFusedPassesAvx2;
        case WeaveCombLevel::kAvx512bw: return kFusedPassesAvx512bw;
#endif
#if defined(__aarch64__)
        case WeaveCombLevel::kNeon: return kFusedPassesNeon;
#endif
        default: return kFusedPassesPlain;
    }
}

void ResolveAndRunYuy2(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                       int threshold);
void ResolveAndRunPlanar(int* scores, const uint8_t* current, const uint8_t* next, int width, int height, int pitch,
                         int threshold);

constexpr FusedPasses kResolvers{&ResolveAndRunYuy2, &ResolveAndRunPlanar};

constinit std::atomic<const FusedPasses*> g_passes{&kResolvers};

// The table in use, installing the best level's if none is yet; a level
// forced meanwhile by another thread is kept.
const FusedPasses& Installed() {
    const FusedPasses* passes = g_passes.load(std::memory_order_relaxed);
    if (passes != &kResolvers) return *passes;
    const FusedPasses* expected = &kResolvers;
    if (!g_passes.compare_exchange_strong(expected, &PassesOf(WeaveCombBestLevel()), std::memory_order_relaxed))
        return *expected;
    return *g_passes.load(std::memory_order_relaxed);
}

void ResolveAndRunYuy2(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                       int threshold) {
    Installed().yuy2(scores, current, next, row_size, height, pitch, threshold);
}

void ResolveAndRunPlanar(int* scores, const uint8_t* current, const uint8_t* next, int width, int height, int pitch,
                         int threshold) {
    Installed().planar(scores, current, next, width, height, pitch, threshold);
}

}  // namespace

WeaveCombFusedFunction WeaveCombFusedOf(LumaLayout layout, WeaveCombLevel level) { return PassesOf(level).Of(layout); }
WeaveCombFusedFunction WeaveCombFusedOf(WeaveCombLevel level) { return WeaveCombFusedOf(LumaLayout::kYuy2, level); }
WeaveCombFusedFunction WeaveCombFusedActive(LumaLayout layout) { return Installed().Of(layout); }
WeaveCombFusedFunction WeaveCombFusedActive() { return WeaveCombFusedActive(LumaLayout::kYuy2); }

const char* WeaveCombLevelName(WeaveCombLevel level) {
    switch (level) {
        case WeaveCombLevel::kPlain: return "plain";
        case WeaveCombLevel::kSse2: return "sse2";
        case WeaveCombLevel::kAvx2: return "avx2";
        case WeaveCombLevel::kAvx512bw: return "avx512bw";
        case WeaveCombLevel::kNeon: return "neon";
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
#elif defined(__aarch64__)
    // Advanced SIMD is part of every AArch64 CPU that Linux, Windows and
    // macOS run on.
    return level == WeaveCombLevel::kNeon;
#else
    return false;
#endif
}

WeaveCombLevel WeaveCombBestLevel() {
    for (WeaveCombLevel level : kVectorLevels)
        if (WeaveCombCpuHas(level)) return level;
    return WeaveCombLevel::kPlain;
}

bool ForceWeaveCombLevel(WeaveCombLevel level) {
    if (!WeaveCombCpuHas(level)) return false;
    g_passes.store(&PassesOf(level), std::memory_order_relaxed);
    return true;
}

WeaveCombLevel WeaveCombActiveLevel() {
    // By the table alone, without asking the CPU again: the block passes ask
    // on every frame. A level this build lacks has the plain table.
    const FusedPasses& installed = Installed();
    if (&installed == &kFusedPassesPlain) return WeaveCombLevel::kPlain;
    for (WeaveCombLevel level : kVectorLevels)
        if (&installed == &PassesOf(level)) return level;
    return WeaveCombLevel::kPlain;
}

void WeaveCombFused(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                    int threshold) {
    g_passes.load(std::memory_order_relaxed)->yuy2(scores, current, next, row_size, height, pitch, threshold);
}

void WeaveCombFusedPlanar(int* scores, const uint8_t* current, const uint8_t* next, int width, int height, int pitch,
                          int threshold) {
    g_passes.load(std::memory_order_relaxed)->planar(scores, current, next, width, height, pitch, threshold);
}
