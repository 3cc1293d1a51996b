// Every fused pass level of the 32-bit build against the reference, under
// Wine: random frames of awkward sizes with junk chroma and padding, and
// calls made with the stack at every 4-byte misalignment a 32-bit Windows
// caller may leave (the passes spill vectors to realigned stack slots).
//
//   fused_levels_check.exe
//
// Plain program, no test framework: prints every failed check, exits 1 if any.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "tests/win32/check_random.h"

namespace {

int failures = 0;
char current_case[256] = "start";

LONG WINAPI ReportFault(EXCEPTION_POINTERS* info) {
    std::printf("FAILED: %s: exception 0x%08lx\n", current_case,
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(nullptr);
    ExitProcess(1);
}

struct Call {
    WeaveCombFusedFunction function;
    int* scores;
    const uint8_t* current;
    const uint8_t* next;
    int row_size;
    int height;
    int pitch;
    int threshold;
};

// Calls the pass with its stack pointer, at entry, at (skew + 32) bytes below
// a 64-byte boundary (7 arguments and the return address take 32).
__attribute__((noinline)) void CallWithSkew(const Call& call, unsigned skew) {
    WeaveCombFusedFunction function = call.function;
    const uint32_t* args = reinterpret_cast<const uint32_t*>(&call.scores);
    asm volatile(
        "movl %%esp, %%ebx\n\t"
        "andl $-64, %%esp\n\t"
        "subl %%ecx, %%esp\n\t"
        "pushl 24(%%edi)\n\t"
        "pushl 20(%%edi)\n\t"
        "pushl 16(%%edi)\n\t"
        "pushl 12(%%edi)\n\t"
        "pushl 8(%%edi)\n\t"
        "pushl 4(%%edi)\n\t"
        "pushl 0(%%edi)\n\t"
        "call *%%eax\n\t"
        "movl %%ebx, %%esp\n\t"
        : "+a"(function), "+c"(skew), "+D"(args)
        :
        : "ebx", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
}

Bytes RandomFrame(int pitch, int height, Random& random, int luma_range) {
    Bytes frame(static_cast<size_t>(pitch) * height + 64);
    const int low = 128 - luma_range / 2, high = 127 + (luma_range + 1) / 2;
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i % 2 ? random.Between(0, 255) : random.Between(low, high));
    return frame;
}

void Compare(const char* level, Call call, unsigned skew) {
    int want[10], got[10];
    WeaveCombFusedReference(want, call.current, call.next, call.row_size, call.height, call.pitch, call.threshold);
    for (int& s : got) s = -7;
    call.scores = got;
    CallWithSkew(call, skew);
    for (int c = 0; c < 10; ++c)
        if (got[c] != want[c]) {
            ++failures;
            std::printf("FAILED: %s row_size %d height %d pitch %d threshold %d skew %u column %d: %d, reference %d\n",
                        level, call.row_size, call.height, call.pitch, call.threshold, skew, c, got[c], want[c]);
            return;
        }
}

void CheckRandomFrames(const char* level, WeaveCombFusedFunction function) {
    Random random(20261218);
    const int row_sizes[] = {0, 1, 2, 4, 6, 14, 30, 32, 34, 62, 64, 66, 94, 126, 128, 130, 190, 254, 256, 258,
                             716, 718, 720, 1440};
    const int heights[] = {0, 14, 15, 16, 17, 18, 20, 31, 32, 33, 48, 242};
    const int thresholds[] = {-1, 0, 2, 7, 254, 255};
    int count = 0;
    for (int row_size : row_sizes)
        for (int height : heights) {
            const int pitch = row_size + static_cast<int>(random() % 3) * 32 + (count % 2 ? 0 : 16);
            Bytes current = RandomFrame(pitch, height, random, count % 3 ? 255 : 24);
            Bytes next = RandomFrame(pitch, height, random, count % 3 ? 255 : 24);
            for (int threshold : thresholds) {
                std::snprintf(current_case, sizeof current_case, "%s random row_size %d height %d threshold %d",
                              level, row_size, height, threshold);
                Compare(level, {function, nullptr, current.data(), next.data(), row_size, height, pitch, threshold},
                        static_cast<unsigned>(count % 16) * 4);
                ++count;
            }
        }
}

void CheckEverySkew(const char* level, WeaveCombFusedFunction function) {
    Random random(7);
    const int row_size = 718, height = 36, pitch = 768;
    Bytes current = RandomFrame(pitch, height, random, 255), next = RandomFrame(pitch, height, random, 255);
    for (int threshold : {0, 1})
        for (unsigned skew = 0; skew < 64; skew += 4) {
            std::snprintf(current_case, sizeof current_case, "%s stack skew %u", level, skew);
            Compare(level, {function, nullptr, current.data(), next.data(), row_size, height, pitch, threshold}, skew);
        }
}

}  // namespace

int main() {
    SetUnhandledExceptionFilter(ReportFault);
    const WeaveCombLevel levels[] = {WeaveCombLevel::kPlain, WeaveCombLevel::kSse2, WeaveCombLevel::kAvx2,
                                     WeaveCombLevel::kAvx512bw};
    int checked = 0;
    for (WeaveCombLevel level : levels) {
        const char* name = WeaveCombLevelName(level);
        if (!WeaveCombCpuHas(level)) {
            std::printf("%s: not on this CPU\n", name);
            continue;
        }
        const int before = failures;
        CheckRandomFrames(name, WeaveCombFusedOf(level));
        CheckEverySkew(name, WeaveCombFusedOf(level));
        std::printf("%s: %s\n", name, failures == before ? "matches the reference" : "FAILED");
        ++checked;
    }
    if (checked < 2) {
        ++failures;
        std::printf("FAILED: no vector level ran\n");
    }
    std::printf("%s\n", failures ? "fused levels: FAILED" : "fused levels: ok");
    return failures ? 1 : 0;
}
