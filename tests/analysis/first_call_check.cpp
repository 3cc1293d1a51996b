// The first call of a process to a layout's fused entry installs the best
// level's passes, for both layouts, and scores as the reference does. A
// program of its own, so that nothing has called the entries before.
//
//   first_call_check yuy2|planar
//
// Exits 0 when so; otherwise says what differs and exits 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "tests/analysis/cpu_levels.h"
#include "tests/analysis/fused_levels.h"

int main(int argc, char** argv) {
    using namespace vantrice_test;
    if (argc != 2 || (std::strcmp(argv[1], "yuy2") != 0 && std::strcmp(argv[1], "planar") != 0)) {
        std::fprintf(stderr, "usage: first_call_check yuy2|planar\n");
        return 2;
    }
    const LumaLayout layout = std::strcmp(argv[1], "planar") == 0 ? LumaLayout::kPlanar : LumaLayout::kYuy2;
    // The highest level of the passes' list that the independent check finds.
    WeaveCombLevel best = WeaveCombLevel::kPlain;
    for (const FusedLevel& l : FusedLevels())
        if (CompilerSaysCpuHas(l.level)) best = l.level;

    const int row = 200, height = 40, pitch = 211;
    std::vector<uint8_t> current(static_cast<size_t>(pitch) * (height + 1)), next(current.size());
    uint32_t x = 2024;
    for (auto* frame : {&current, &next})
        for (uint8_t& byte : *frame) byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    int got[10], want[10];
    WeaveCombFused(layout, got, current.data(), next.data(), row, height, pitch, 3);
    WeaveCombFusedOf(layout, WeaveCombLevel::kPlain)(want, current.data(), next.data(), row, height, pitch, 3);

    int failures = 0;
    if (WeaveCombActiveLevel() != best) {
        std::printf("the first call installed %s, the best level is %s\n", WeaveCombLevelName(WeaveCombActiveLevel()),
                    WeaveCombLevelName(best));
        ++failures;
    }
    for (LumaLayout l : {LumaLayout::kYuy2, LumaLayout::kPlanar})
        if (WeaveCombFusedActive(l) != WeaveCombFusedOf(l, best)) {
            std::printf("the %s pass installed is not %s's\n", l == LumaLayout::kPlanar ? "planar" : "yuy2",
                        WeaveCombLevelName(best));
            ++failures;
        }
    if (!std::equal(got, got + 10, want)) {
        std::printf("the first call's scores differ from the reference's\n");
        ++failures;
    }
    if (failures == 0) std::printf("the first %s call installed %s\n", argv[1], WeaveCombLevelName(best));
    return failures ? 1 : 0;
}
