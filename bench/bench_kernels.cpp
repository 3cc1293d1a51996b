// One request's five WeaveComb calls and its fused pass (WeaveCombFused: the
// same ten scores in one sweep) at every level this CPU has, beside the
// time to read the request's two frames once and, for the AVX2 and AVX-512BW
// kernels, the time their arithmetic alone takes (FiveCallsArithmetic: the
// floor no arrangement of the memory traffic can beat; FusedArithmetic the
// same for the AVX2 fused pass). The frames are read
// from the cache, as a benchmark that repeats one request finds them, and
// again from memory (the FromMemory pair, over copies of the frames larger
// than the last-level cache). Prints each time as a multiple of the read of
// the same kind at the end.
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
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_dispatch.h"
#include "bench/arithmetic_floor.h"
#include "bench/read_frames.h"

namespace {

// Two YUY2 frames, n and n+1: a smooth moving picture with noise, lines
// padded to 64 bytes as a frame server allocates them.
struct FramePair {
    int row_size, height, pitch;
    std::vector<uint8_t> current, next;
};

const FramePair& Frames(int width, int height) {
    static std::map<std::pair<int, int>, FramePair> cache;
    auto [it, fresh] = cache.try_emplace({width, height});
    FramePair& f = it->second;
    if (!fresh) return f;
    f.row_size = 2 * width;
    f.height = height;
    f.pitch = (f.row_size + 63) / 64 * 64;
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

void BM_FiveCalls(benchmark::State& state, WeaveCombLevel level, bool from_memory) {
    if (!ForceWeaveCombLevel(level)) {
        state.SkipWithError("level not available on this CPU");
        return;
    }
    const std::span<const FramePair> pairs = Pairs(state, from_memory);
    int scores[10];
    size_t next = 0;
    for (auto _ : state) {
        Request(pairs[next], static_cast<int>(state.range(2)), scores);
        next = next + 1 == pairs.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(scores);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pairs[0].pitch * pairs[0].height);
}

// The fused pass of one request: the same ten scores in one sweep.
void BM_Fused(benchmark::State& state, WeaveCombLevel level, bool from_memory) {
    if (!ForceWeaveCombLevel(level)) {
        state.SkipWithError("level not available on this CPU");
        return;
    }
    const std::span<const FramePair> pairs = Pairs(state, from_memory);
    const int threshold = static_cast<int>(state.range(2));
    int scores[10];
    size_t next = 0;
    for (auto _ : state) {
        const FramePair& f = pairs[next];
        WeaveCombFused(scores, f.current.data(), f.next.data(), f.row_size, f.height, f.pitch, threshold);
        next = next + 1 == pairs.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(scores);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pairs[0].pitch * pairs[0].height);
}

void BM_ReadFrames(benchmark::State& state, bool from_memory) {
    const std::span<const FramePair> pairs = Pairs(state, from_memory);
    size_t next = 0;
    for (auto _ : state) {
        const FramePair& f = pairs[next];
        uint64_t sum = SumBytes(f.current.data(), f.current.size()) + SumBytes(f.next.data(), f.next.size());
        next = next + 1 == pairs.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pairs[0].pitch * pairs[0].height);
    state.SetLabel(SumBytesLevel());
}

// Column-walk steps (one vector of positions, one scored line) of the
// kernel's five calls over frames of this size.
int64_t FiveCallSteps(WeaveCombLevel level, int row_size, int height) {
    const int vector_bytes = level == WeaveCombLevel::kAvx512bw ? 64 : 32;
    const int last_byte = (row_size - 1) & ~1;
    const int64_t vectors = last_byte / vector_bytes + 1;  // the last one partly used
    return 5 * vectors * ((height - 15) / 2 + 1);
}

// The arithmetic of the five calls alone (bench/arithmetic_floor.h): the
// kernel's instructions at this CPU's pace, with no memory traffic.
void BM_FiveCallsArithmetic(benchmark::State& state, WeaveCombLevel level) {
    const int64_t steps = FiveCallSteps(level, 2 * static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int threshold = static_cast<int>(state.range(2));
    for (auto _ : state) {
        int64_t sum = level == WeaveCombLevel::kAvx512bw ? ArithmeticFloorAvx512bw(steps, threshold)
                                                          : ArithmeticFloorAvx2(steps, threshold);
        benchmark::DoNotOptimize(sum);
    }
}

// The fused pass's arithmetic alone, AVX2 (FusedArithmeticFloorAvx2).
void BM_FusedArithmetic(benchmark::State& state) {
    const int row_size = 2 * static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int64_t steps = FiveCallSteps(WeaveCombLevel::kAvx2, row_size, height) / 5;
    const int threshold = static_cast<int>(state.range(2));
    for (auto _ : state) {
        int64_t sum = FusedArithmeticFloorAvx2(steps, threshold);
        benchmark::DoNotOptimize(sum);
    }
}

// 720x40: both frames stay in L2, so its ratio shows the kernel's own cost
// without the memory; a kernel as slow per line there as at 720x480 is
// limited by its instructions, not by the loads.
const int kSizes[][2] = {{720, 40}, {720, 480}, {1920, 1080}, {3840, 2160}};

void RegisterAll() {
    const WeaveCombLevel kLevels[] = {WeaveCombLevel::kPlain, WeaveCombLevel::kSse2, WeaveCombLevel::kAvx2,
                                      WeaveCombLevel::kAvx512bw};
    for (auto [w, h] : kSizes) {
        for (bool from_memory : {false, true}) {
            const std::string where = from_memory ? "FromMemory" : "";
            benchmark::RegisterBenchmark(("ReadFrames" + where).c_str(), BM_ReadFrames, from_memory)->Args({w, h, 0});
            for (WeaveCombLevel level : kLevels) {
                if (!WeaveCombCpuHas(level)) continue;
                // From memory only at threshold 0: the loads, not the compares, are what changes there.
                for (int threshold : {0, 3}) {
                    if (from_memory && threshold != 0) continue;
                    benchmark::RegisterBenchmark(("FiveCalls" + where + "/" + WeaveCombLevelName(level)).c_str(),
                                                 BM_FiveCalls, level, from_memory)
                        ->Args({w, h, threshold});
                    benchmark::RegisterBenchmark(("Fused" + where + "/" + WeaveCombLevelName(level)).c_str(),
                                                 BM_Fused, level, from_memory)
                        ->Args({w, h, threshold});
                }
            }
        }
        for (WeaveCombLevel level : {WeaveCombLevel::kAvx2, WeaveCombLevel::kAvx512bw}) {
            if (!WeaveCombCpuHas(level)) continue;
            for (int threshold : {0, 3})
                benchmark::RegisterBenchmark((std::string("FiveCallsArithmetic/") + WeaveCombLevelName(level)).c_str(),
                                             BM_FiveCallsArithmetic, level)
                    ->Args({w, h, threshold});
        }
        if (WeaveCombCpuHas(WeaveCombLevel::kAvx2)) {
            for (int threshold : {0, 3})
                benchmark::RegisterBenchmark("FusedArithmetic/avx2", BM_FusedArithmetic)->Args({w, h, threshold});
        }
    }
}

// Console output, then every five-call time divided by the read time of the
// same size.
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
            "\nFive calls and fused pass / read of both frames once (%s read; FromMemory rows against the read from "
            "memory):\n",
            SumBytesLevel());
        for (const std::string& name : order_) {
            if (name.rfind("FiveCalls", 0) != 0 && name.rfind("Fused", 0) != 0) continue;
            // {FiveCalls|Fused}[Arithmetic|FromMemory]/<level>/<w>/<h>/<threshold>
            const size_t size_at = name.find('/', name.find('/') + 1);
            const size_t threshold_at = name.rfind('/');
            const bool from_memory = name.find("FromMemory/") != std::string::npos;
            const std::string read = std::string(from_memory ? "ReadFramesFromMemory" : "ReadFrames") +
                                     name.substr(size_at, threshold_at - size_at) + "/0";
            const auto found = times_.find(read);
            if (found == times_.end()) continue;
            std::printf("  %-40s %6.2f\n", name.c_str(), times_.at(name) / found->second);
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
