// One request's fused pass (WeaveCombFused: all ten scores in one sweep) at
// every level this CPU has, for YUY2 frames and for planar luma
// (WeaveCombFusedPlanar, FusedPlanar), and its block pass (WeaveCombBlocks:
// the same scores and every block's sums in one sweep, Blocks), beside the
// time to read the request's two frames once (ReadFrames; ReadPlanes for the
// planar frames), the five
// plain WeaveComb calls that give the same scores (FiveCalls), and the time
// the fused pass's arithmetic alone takes at each vector level
// (FusedArithmetic: the floor no arrangement of the memory traffic can beat).
// The frames are read from the cache, as a benchmark that repeats one
// request finds them, and again from memory (the FromMemory rows, over
// copies of the frames larger than the last-level cache). Prints each time
// as a multiple of the read of the same layout and kind at the end, and each
// block pass's as a multiple of the fused pass's too.
//
//   vantrice-bench-kernels [--benchmark_filter=...] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_dispatch.h"
#include "bench/arithmetic_floor.h"
#include "bench/read_frames.h"

namespace {

// Two YUY2 frames, n and n+1: a smooth moving picture with noise, lines
// padded to 64 bytes as a frame server allocates them; and the same luma as
// planar frames (one byte a sample, lines padded likewise).
struct FramePair {
    int row_size, height, pitch;
    std::vector<uint8_t> current, next;
    int width, planar_pitch;
    std::vector<uint8_t> current_planar, next_planar;
};

const FramePair& Frames(int width, int height) {
    static std::map<std::pair<int, int>, FramePair> cache;
    auto [it, fresh] = cache.try_emplace({width, height});
    FramePair& f = it->second;
    if (!fresh) return f;
    f.row_size = 2 * width;
    f.height = height;
    f.pitch = (f.row_size + 63) / 64 * 64;
    f.width = width;
    f.planar_pitch = (width + 63) / 64 * 64;
    std::mt19937 rng(5);
    for (auto* frame : {&f.current, &f.next}) {
        const int shift = frame == &f.current ? 0 : 3;
        frame->resize(static_cast<size_t>(f.pitch) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < f.pitch; ++x) {
                const int smooth = ((x / 2 + shift) * 3 + y * 2) % 200;
                (*frame)[static_cast<size_t>(y) * f.pitch + x] =
                    static_cast<uint8_t>(x % 2 ? 128 : 16 + smooth + static_cast<int>(rng() % 8));
            }
    }
    for (auto [yuy2, planar] : {std::pair{&f.current, &f.current_planar}, {&f.next, &f.next_planar}}) {
        planar->assign(static_cast<size_t>(f.planar_pitch) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                (*planar)[static_cast<size_t>(y) * f.planar_pitch + x] = (*yuy2)[static_cast<size_t>(y) * f.pitch + 2 * x];
    }
    return f;
}

// Copies of the frame pair, together far larger than the last-level cache,
// taken in turn: each has gone back to memory by the time it comes round
// again, as the frames of a long clip have. One size is kept at a time.
const std::vector<FramePair>& FramePool(int width, int height) {
    constexpr size_t kPoolBytes = size_t{128} << 20;
    static std::pair<int, int> size;
    static std::vector<FramePair> pool;
    if (size != std::pair{width, height} || pool.empty()) {
        const FramePair& f = Frames(width, height);
        const size_t pairs = std::max<size_t>(2, kPoolBytes / (f.current.size() + f.next.size()));
        pool.assign(pairs, f);
        size = {width, height};
    }
    return pool;
}

// The frame pairs a benchmark takes in turn: the one pair, which stays in the
// cache, or the pool, whose pairs come from memory.
std::span<const FramePair> Pairs(const benchmark::State& state, bool from_memory) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    if (from_memory) return FramePool(width, height);
    return {&Frames(width, height), 1};
}

// The bytes of both frames of a layout.
int64_t FrameBytes(const FramePair& f, LumaLayout layout) {
    return layout == LumaLayout::kPlanar ? int64_t{2} * f.planar_pitch * f.height : int64_t{2} * f.pitch * f.height;
}

// The five calls of one request, in the filter's order.
void Request(const FramePair& f, int threshold, int* scores) {
    const uint8_t* ct = f.current.data();
    const uint8_t* cb = ct + f.pitch;
    const uint8_t* nt = f.next.data();
    const uint8_t* nb = nt + f.pitch;
    const uint8_t* pairs[5][2] = {{ct, cb}, {ct, nb}, {nt, cb}, {ct, nt}, {cb, nb}};
    for (int i = 0; i < 5; ++i)
        WeaveComb(scores[2 * i], scores[2 * i + 1], pairs[i][0], pairs[i][1], f.row_size, f.height, f.pitch, threshold);
}

void BM_FiveCalls(benchmark::State& state, bool from_memory) {
    const std::span<const FramePair> pairs = Pairs(state, from_memory);
    int scores[10];
    size_t next = 0;
    for (auto _ : state) {
        Request(pairs[next], static_cast<int>(state.range(2)), scores);
        next = next + 1 == pairs.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(scores);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(pairs[0], LumaLayout::kYuy2));
}

// The fused pass of one request, through the dispatching entry of its layout
// as the filter calls it; or with `blocks` its block pass (the frame's scores
// and every block's sums in one sweep), through its entry as vantrice analyse
// calls it.
void BM_Pass(benchmark::State& state, LumaLayout layout, WeaveCombLevel level, bool from_memory, bool blocks) {
    if (!ForceWeaveCombLevel(level)) {
        state.SkipWithError("level not available on this CPU");
        return;
    }
    const std::span<const FramePair> pairs = Pairs(state, from_memory);
    const int threshold = static_cast<int>(state.range(2));
    std::vector<uint32_t> sums(static_cast<size_t>(BlockGridOf(pairs[0].width, pairs[0].height).Count()) * 10);
    int scores[10];
    size_t next = 0;
    for (auto _ : state) {
        const FramePair& f = pairs[next];
        const bool planar = layout == LumaLayout::kPlanar;
        const uint8_t* current = planar ? f.current_planar.data() : f.current.data();
        const uint8_t* next_frame = planar ? f.next_planar.data() : f.next.data();
        const int row = planar ? f.width : f.row_size, pitch = planar ? f.planar_pitch : f.pitch;
        if (blocks)
            WeaveCombBlocks(layout, scores, sums.data(), current, next_frame, row, f.height, pitch, threshold);
        else
            WeaveCombFused(layout, scores, current, next_frame, row, f.height, pitch, threshold);
        next = next + 1 == pairs.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(scores);
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(pairs[0], layout));
}

void BM_ReadFrames(benchmark::State& state, LumaLayout layout, bool from_memory) {
    const std::span<const FramePair> pairs = Pairs(state, from_memory);
    size_t next = 0;
    for (auto _ : state) {
        const FramePair& f = pairs[next];
        const bool planar = layout == LumaLayout::kPlanar;
        const std::vector<uint8_t>& current = planar ? f.current_planar : f.current;
        const std::vector<uint8_t>& next_frame = planar ? f.next_planar : f.next;
        uint64_t sum = SumBytes(current.data(), current.size()) + SumBytes(next_frame.data(), next_frame.size());
        next = next + 1 == pairs.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(pairs[0], layout));
    state.SetLabel(SumBytesLevel());
}

ArithmeticFloor ArithmeticFloorOf(WeaveCombLevel level) {
    switch (level) {
        case WeaveCombLevel::kSse2: return kArithmeticFloorSse2;
        case WeaveCombLevel::kAvx2: return kArithmeticFloorAvx2;
        case WeaveCombLevel::kAvx512bw: return kArithmeticFloorAvx512bw;
        default: return nullptr;
    }
}

// The fused pass's arithmetic alone (bench/arithmetic_floor.h), over as many
// column steps as the YUY2 pass takes on frames of this size.
void BM_FusedArithmetic(benchmark::State& state, WeaveCombLevel level) {
    const int column_bytes = level == WeaveCombLevel::kAvx512bw ? 64 : level == WeaveCombLevel::kAvx2 ? 32 : 16;
    const int row_size = 2 * static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int64_t columns = ((row_size - 1) & ~1) / column_bytes + 1;  // the last one partly used
    const int64_t steps = columns * ((height - 15) / 2 + 1);
    const int threshold = static_cast<int>(state.range(2));
    const ArithmeticFloor floor = ArithmeticFloorOf(level);
    for (auto _ : state) {
        int64_t sum = floor(steps, threshold);
        benchmark::DoNotOptimize(sum);
    }
}

// 720x40: both frames stay in L2, so its ratio shows the pass's own cost
// without the memory; a pass as slow per line there as at 720x480 is
// limited by its instructions, not by the loads.
const int kSizes[][2] = {{720, 40}, {720, 480}, {1920, 1080}, {3840, 2160}};

void RegisterAll() {
    const WeaveCombLevel kLevels[] = {WeaveCombLevel::kPlain, WeaveCombLevel::kSse2, WeaveCombLevel::kAvx2,
                                      WeaveCombLevel::kAvx512bw};
    const std::pair<LumaLayout, std::string> kLayouts[] = {{LumaLayout::kYuy2, ""}, {LumaLayout::kPlanar, "Planar"}};
    for (auto [w, h] : kSizes) {
        for (bool from_memory : {false, true}) {
            const std::string where = from_memory ? "FromMemory" : "";
            benchmark::RegisterBenchmark(("ReadFrames" + where).c_str(), BM_ReadFrames, LumaLayout::kYuy2, from_memory)
                ->Args({w, h, 0});
            benchmark::RegisterBenchmark(("ReadPlanes" + where).c_str(), BM_ReadFrames, LumaLayout::kPlanar,
                                         from_memory)
                ->Args({w, h, 0});
            // From memory only at threshold 0: the loads, not the compares, are what changes there.
            for (int threshold : {0, 3}) {
                if (from_memory && threshold != 0) continue;
                benchmark::RegisterBenchmark(("FiveCalls" + where + "/plain").c_str(), BM_FiveCalls, from_memory)
                    ->Args({w, h, threshold});
                for (const auto& [layout, layout_name] : kLayouts)
                    for (WeaveCombLevel level : kLevels) {
                        if (!WeaveCombCpuHas(level)) continue;
                        const std::string name = "Fused" + layout_name + where + "/" + WeaveCombLevelName(level);
                        benchmark::RegisterBenchmark(name.c_str(), BM_Pass, layout, level, from_memory, false)
                            ->Args({w, h, threshold});
                        const std::string blocks = "Blocks" + layout_name + where + "/" + WeaveCombLevelName(level);
                        benchmark::RegisterBenchmark(blocks.c_str(), BM_Pass, layout, level, from_memory, true)
                            ->Args({w, h, threshold});
                    }
            }
        }
        for (WeaveCombLevel level : kLevels) {
            if (!ArithmeticFloorOf(level) || !WeaveCombCpuHas(level)) continue;
            for (int threshold : {0, 3})
                benchmark::RegisterBenchmark((std::string("FusedArithmetic/") + WeaveCombLevelName(level)).c_str(),
                                             BM_FusedArithmetic, level)
                    ->Args({w, h, threshold});
        }
    }
}

// Console output, then every pass's time divided by the read time of the
// same size, layout and kind (cached or from memory).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median when repetitions are asked for, else the single run.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.str();
            if (!times_.count(name)) order_.push_back(name);
            if (median || !medians_.count(name)) times_[name] = run.GetAdjustedRealTime();
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf(
            "\nFive calls, fused and block passes / read of both frames once (%s read; FromMemory rows against the "
            "read from memory, Planar rows against the read of the planar frames); block passes also / the fused "
            "pass of the same frames:\n",
            SumBytesLevel());
        for (const std::string& name : order_) {
            const bool blocks = name.rfind("Blocks", 0) == 0;
            if (name.rfind("FiveCalls", 0) != 0 && name.rfind("Fused", 0) != 0 && !blocks) continue;
            // {FiveCalls|Fused|Blocks}[Planar][Arithmetic|FromMemory]/<level>/<w>/<h>/<threshold>
            const size_t size_at = name.find('/', name.find('/') + 1);
            const size_t threshold_at = name.rfind('/');
            const bool from_memory = name.find("FromMemory/") != std::string::npos;
            const bool planar = name.rfind("FusedPlanar", 0) == 0 || name.rfind("BlocksPlanar", 0) == 0;
            const std::string read = std::string(planar ? "ReadPlanes" : "ReadFrames") + (from_memory ? "FromMemory" : "") +
                                     name.substr(size_at, threshold_at - size_at) + "/0";
            const auto found = times_.find(read);
            if (found == times_.end()) continue;
            std::printf("  %-44s %6.2f", name.c_str(), times_.at(name) / found->second);
            const auto fused = blocks ? times_.find("Fused" + name.substr(6)) : times_.end();
            if (fused != times_.end()) std::printf("  %6.2f x fused", times_.at(name) / fused->second);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
