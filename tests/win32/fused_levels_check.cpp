// Every fused pass level of the 32-bit build against the reference, under
// Wine: random frames of awkward sizes with junk chroma and padding, and
// calls made with the stack at every 4-byte misalignment a 32-bit Windows
// caller may leave (the passes spill vectors to realigned stack slots).
//
//   fused_levels_check.exe
//
// Plain program, no test framework: prints every failed check, exits 1 if any.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "tests/win32/check_support.h"

namespace {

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

static_assert(sizeof(Call) == 32, "the pass and its seven 4-byte arguments");

// Calls the pass under check with the stack at the given skew.
void CallWithSkew(const Call& call, unsigned skew) {
    CallWithStackSkew(reinterpret_cast<const void*>(call.function), reinterpret_cast<const uint32_t*>(&call.scores), 7,
                      skew);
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
