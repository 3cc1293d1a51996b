// Every fused pass level of the 32-bit build, in both layouts, against the
// reference of its layout, under Wine: random frames of awkward sizes with
// junk chroma and padding, and calls made with the stack at every 4-byte
// misalignment a 32-bit Windows caller may leave (the passes spill vectors
// to realigned stack slots).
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

void CheckRandomFrames(const char* level, LumaLayout layout, WeaveCombFusedFunction function) {
    Random random(20261218);
    // Row sizes: YUY2 bytes, planar samples.
    const int row_sizes[] = {0, 1, 2, 4, 6, 14, 30, 32, 34, 62, 64, 66, 94, 126, 128, 130, 190, 254, 256, 258,
                             716, 718, 720, 1440};
    const int heights[] = {0, 14, 15, 16, 17, 18, 20, 31, 32, 33, 48, 242};
    const int thresholds[] = {-1, 0, 2, 7, 254, 255};
    int count = 0;
    for (int row_size : row_sizes)
        for (int height : heights) {
            const int pitch = row_size + static_cast<int>(random() % 3) * 32 + (count % 2 ? 0 : 16);
            Bytes current = RandomFrame(pitch, height, random, count % 3 ? 255 : 24, layout);
            Bytes next = RandomFrame(pitch, height, random, count % 3 ? 255 : 24, layout);
            for (int threshold : thresholds) {
                std::snprintf(current_case, sizeof current_case, "%s %s random row_size %d height %d threshold %d",
                              level, LayoutName(layout), row_size, height, threshold);
                CompareWithReference(
                    level, layout,
                    {function, nullptr, current.data(), next.data(), row_size, height, pitch, threshold},
                    static_cast<unsigned>(count % 16) * 4);
                ++count;
            }
        }
}

void CheckEverySkew(const char* level, LumaLayout layout, WeaveCombFusedFunction function) {
    Random random(7);
    const int row_size = 718, height = 36, pitch = 768;
    Bytes current = RandomFrame(pitch, height, random, 255, layout), next = RandomFrame(pitch, height, random, 255, layout);
    for (int threshold : {0, 1})
        for (unsigned skew = 0; skew < 64; skew += 4) {
            std::snprintf(current_case, sizeof current_case, "%s %s stack skew %u", level, LayoutName(layout), skew);
            CompareWithReference(level, layout,
                                 {function, nullptr, current.data(), next.data(), row_size, height, pitch, threshold},
                                 skew);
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
        for (LumaLayout layout : {LumaLayout::kYuy2, LumaLayout::kPlanar}) {
            CheckRandomFrames(name, layout, WeaveCombFusedOf(layout, level));
            CheckEverySkew(name, layout, WeaveCombFusedOf(layout, level));
        }
        std::printf("%s: %s\n", name, failures == before ? "matches the reference in both layouts" : "FAILED");
        ++checked;
    }
    if (checked < 2) {
        ++failures;
        std::printf("FAILED: no vector level ran\n");
    }
    std::printf("%s\n", failures ? "fused levels: FAILED" : "fused levels: ok");
    return failures ? 1 : 0;
}
