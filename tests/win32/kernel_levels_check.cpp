// Every fused pass level of the 32-bit build against the reference of its
// layout, under Wine: the detection against the levels the caller names,
// each forced level installing its own passes, frames fenced by
// inaccessible pages (no byte read that the reference does not read), and
// the extremes of the scores, with the stack misaligned as a 32-bit Windows
// caller may leave it. (fused_levels_check.exe adds random frames at every
// stack skew.)
//
//   kernel_levels_check.exe LEVELS
//
// LEVELS: the levels this CPU has by a source other than the dispatcher's
// detection, comma-separated (e.g. "plain,sse2,avx2" from /proc/cpuinfo).
// Each must be detected, and each is checked by calling its passes directly,
// through its own table.
//
// Plain program, no test framework: prints every failed check, exits 1 if any.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_fused_kernels.h"
#include "tests/win32/check_support.h"

namespace {

constexpr LumaLayout kLayouts[] = {LumaLayout::kYuy2, LumaLayout::kPlanar};

// Extremes: every reduced difference 255 (alternating lines) and none (a
// frame whose two fields are equal), the frame as its own next frame too.
void CheckExtremes(const char* level, const FusedPasses& passes) {
    const int row_size = 1440, height = 480, pitch = 1536;
    Bytes alternating(static_cast<size_t>(pitch) * (height + 2)), flat(alternating.size());
    for (size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = (i / pitch) % 2 ? 0 : 255;
        flat[i] = static_cast<uint8_t>(((i / pitch) / 2) * 7 + i % 5);  // frame lines 2j and 2j + 1 alike
    }
    for (LumaLayout layout : kLayouts)
        for (int threshold : {0, 254, 255}) {
            std::snprintf(current_case, sizeof current_case, "%s %s alternating threshold %d", level,
                          LayoutName(layout), threshold);
            const WeaveCombFusedFunction pass = passes.Of(layout);
            CompareWithReference(level, layout,
                                 {pass, nullptr, alternating.data(), alternating.data(), row_size, height, pitch,
                                  threshold},
                                 0);
            CompareWithReference(
                level, layout, {pass, nullptr, flat.data(), alternating.data(), row_size, height, pitch, threshold}, 8);
        }
}

// A frame whose readable bytes are exactly those the layout's passes may read
// (frame lines 4 to 2 x last + 1, up to the last read byte of each), with an
// inaccessible page right after the last of them or right before the first.
class FencedFrame {
public:
    FencedFrame(LumaLayout layout, int row_size, int height, int pitch, bool fence_after, Random& random) {
        const int last = (height - 15) / 2 + 5;  // the last field line read
        const size_t line_bytes = layout == LumaLayout::kPlanar ? static_cast<size_t>(row_size)
                                                                : static_cast<size_t>((row_size - 1) & ~1) + 1;
        const size_t readable = static_cast<size_t>(2 * last + 1 - 4) * pitch + line_bytes;
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        body_ = (readable + page_ - 1) / page_ * page_;
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, body_ + 2 * page_, MEM_RESERVE | MEM_COMMIT,
                                                   PAGE_READWRITE));
        uint8_t* start = base_ + page_ + (fence_after ? body_ - readable : 0);
        for (size_t i = 0; i < readable; ++i) start[i] = static_cast<uint8_t>(random());
        DWORD old;
        VirtualProtect(base_, page_, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + page_ + body_, page_, PAGE_NOACCESS, &old);
        line0_ = start - 4 * static_cast<size_t>(pitch);  // lines 0 to 3 are never read
    }
    ~FencedFrame() { VirtualFree(base_, 0, MEM_RELEASE); }
    FencedFrame(const FencedFrame&) = delete;
    FencedFrame& operator=(const FencedFrame&) = delete;
    const uint8_t* line0() const { return line0_; }

private:
    size_t page_ = 0;
    size_t body_ = 0;
    uint8_t* base_ = nullptr;
    const uint8_t* line0_ = nullptr;
};

void CheckFencedFrames(const char* level, const FusedPasses& passes) {
    Random random(99);
    // Row sizes: YUY2 bytes, planar samples.
    const int row_sizes[] = {2, 4, 7, 8, 9, 16, 17, 30, 32, 33, 34, 62, 63, 66, 126, 130, 190, 258, 716, 718, 719};
    const int heights[] = {15, 16, 17, 22, 40};
    for (LumaLayout layout : kLayouts)
        for (int row_size : row_sizes)
            for (int height : heights)
                for (int pitch : {row_size, row_size + 2, row_size + 64})
                    for (bool fence_after : {true, false}) {
                        FencedFrame current(layout, row_size, height, pitch, fence_after, random);
                        FencedFrame next(layout, row_size, height, pitch, fence_after, random);
                        std::snprintf(current_case, sizeof current_case,
                                      "%s %s fenced %s row_size %d height %d pitch %d", level, LayoutName(layout),
                                      fence_after ? "after" : "before", row_size, height, pitch);
                        for (int threshold : {0, 3})
                            CompareWithReference(level, layout,
                                                 {passes.Of(layout), nullptr, current.line0(), next.line0(), row_size,
                                                  height, pitch, threshold},
                                                 12);
                    }
}

struct Level {
    WeaveCombLevel level;
    const FusedPasses* passes;
};
const Level kLevels[] = {{WeaveCombLevel::kPlain, &kFusedPassesPlain},
                         {WeaveCombLevel::kSse2, &kFusedPassesSse2},
                         {WeaveCombLevel::kAvx2, &kFusedPassesAvx2},
                         {WeaveCombLevel::kAvx512bw, &kFusedPassesAvx512bw}};

// Whether the comma-separated list names the level.
bool Lists(const char* list, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* p = list; *p;) {
        const char* comma = std::strchr(p, ',');
        const size_t item = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        if (item == length && std::strncmp(p, name, length) == 0) return true;
        if (!comma) break;
        p = comma + 1;
    }
    return false;
}

// Whether every name in the list is a level's: a misspelt one would leave
// its level unchecked.
bool OnlyLevelNames(const char* list) {
    for (const char* p = list;;) {
        const char* comma = std::strchr(p, ',');
        const size_t item = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        bool known = false;
        for (const Level& l : kLevels) {
            const char* name = WeaveCombLevelName(l.level);
            if (item == std::strlen(name) && std::strncmp(p, name, item) == 0) known = true;
        }
        if (!known) return false;
        if (!comma) return true;
        p = comma + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !OnlyLevelNames(argv[1])) {
        std::printf("usage: kernel_levels_check.exe LEVELS (e.g. plain,sse2,avx2)\n");
        return 2;
    }
    const char* cpu_levels = argv[1];
    SetUnhandledExceptionFilter(ReportFault);
    for (const Level& l : kLevels) {
        const char* name = WeaveCombLevelName(l.level);
        if (Lists(cpu_levels, name) != WeaveCombCpuHas(l.level)) {
            ++failures;
            std::printf("FAILED: the CPU %s %s, detection says it %s\n", Lists(cpu_levels, name) ? "has" : "lacks",
                        name, WeaveCombCpuHas(l.level) ? "has" : "lacks");
        }
    }
    int checked = 0;
    for (const Level& l : kLevels) {
        const WeaveCombLevel level = l.level;
        const char* name = WeaveCombLevelName(level);
        if (!Lists(cpu_levels, name)) {
            std::printf("%s: not on this CPU\n", name);
            continue;
        }
        if (!ForceWeaveCombLevel(level) || WeaveCombActiveLevel() != level ||
            WeaveCombFusedActive(LumaLayout::kYuy2) != l.passes->yuy2 ||
            WeaveCombFusedActive(LumaLayout::kPlanar) != l.passes->planar) {
            ++failures;
            std::printf("FAILED: forcing %s does not install its passes\n", name);
        }
        const int before = failures;
        CheckExtremes(name, *l.passes);
        CheckFencedFrames(name, *l.passes);
        std::printf("%s: %s\n", name, failures == before ? "matches the reference in both layouts" : "FAILED");
        ++checked;
    }
    if (checked < 2) {
        ++failures;
        std::printf("FAILED: no vector level ran\n");
    }
    std::printf("%s\n", failures ? "kernel levels: FAILED" : "kernel levels: ok");
    return failures ? 1 : 0;
}
