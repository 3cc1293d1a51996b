// Every WeaveComb kernel level of the 32-bit build against the reference,
// under Wine: random fields of awkward sizes with junk chroma and padding,
// fields fenced by inaccessible pages, and calls made with the stack at every
// 4-byte misalignment a 32-bit Windows caller may leave (a vector spilled to
// an aligned stack slot faults when the kernel does not realign).
//
//   kernel_levels_check.exe LEVELS
//
// LEVELS: the levels this CPU has by a source other than the dispatcher's
// detection, comma-separated (e.g. "plain,sse2,avx2" from /proc/cpuinfo).
// Each must be detected, and each is checked by calling its kernel directly.
//
// Plain program, no test framework: prints every failed check, exits 1 if any.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_kernels.h"
#include "tests/win32/check_support.h"

namespace {

WeaveCombKernel current_kernel = &WeaveCombReference;  // the level's kernel under check

struct Call {
    int* score_ab;
    int* score_ba;
    const uint8_t* field_a;
    const uint8_t* field_b;
    int row_size;
    int height;
    int pitch;
    int threshold;
};

// Calls the kernel under check with the stack at the given skew.
void CallWithSkew(const Call& call, unsigned skew) {
    CallWithStackSkew(reinterpret_cast<const void*>(current_kernel), reinterpret_cast<const uint32_t*>(&call), 8, skew);
}

static_assert(sizeof(Call) == 32, "eight 4-byte arguments");

void Compare(const char* level, const Call& call, unsigned skew) {
    int want_ab = -1, want_ba = -1;
    WeaveCombReference(want_ab, want_ba, call.field_a, call.field_b, call.row_size, call.height, call.pitch,
                       call.threshold);
    int got_ab = -7, got_ba = -7;
    Call mine = call;
    mine.score_ab = &got_ab;
    mine.score_ba = &got_ba;
    CallWithSkew(mine, skew);
    if (got_ab != want_ab || got_ba != want_ba) {
        ++failures;
        std::printf("FAILED: %s row_size %d height %d pitch %d threshold %d skew %u: %d %d, reference %d %d\n", level,
                    call.row_size, call.height, call.pitch, call.threshold, skew, got_ab, got_ba, want_ab, want_ba);
    }
}

// Random frames over many geometries and thresholds, at a few skews.
void CheckRandomFrames(const char* level) {
    Random random(20261218);
    const int row_sizes[] = {0, 1, 2, 4, 6, 14, 30, 32, 34, 62, 64, 66, 94, 126, 128, 130, 190, 254, 256, 258,
                             716, 718, 720, 1440};
    const int heights[] = {0, 14, 15, 16, 17, 18, 20, 31, 32, 33, 48, 242};
    const int thresholds[] = {-1, 0, 2, 7, 31, 100, 128, 223, 253, 254, 255};
    int count = 0;
    for (int row_size : row_sizes) {
        for (int height : heights) {
            const int pitch = row_size + static_cast<int>(random() % 3) * 32 + (count % 2 ? 0 : 16);
            Bytes frame_a = RandomFrame(pitch, height, random, count % 3 ? 255 : 24);
            Bytes frame_b = RandomFrame(pitch, height, random, count % 3 ? 255 : 24);
            for (int threshold : thresholds) {
                Call call{nullptr, nullptr, frame_a.data(), frame_b.data() + pitch, row_size, height, pitch,
                          threshold};
                std::snprintf(current_case, sizeof current_case, "%s random row_size %d height %d threshold %d",
                              level, row_size, height, threshold);
                Compare(level, call, static_cast<unsigned>(count % 16) * 4);
                ++count;
            }
        }
    }
}

// Extremes: every reduced difference 255 (alternating lines) and none.
void CheckExtremes(const char* level) {
    const int row_size = 1440, height = 480, pitch = 1536;
    Bytes frame(static_cast<size_t>(pitch) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < pitch; ++x) frame[static_cast<size_t>(y) * pitch + x] = y % 2 ? 0 : 255;
    for (int threshold : {0, 254, 255}) {
        Call call{nullptr, nullptr, frame.data(), frame.data() + pitch, row_size, height, pitch, threshold};
        std::snprintf(current_case, sizeof current_case, "%s alternating threshold %d", level, threshold);
        Compare(level, call, 0);
        call.field_b = frame.data() + 2 * pitch;  // two equal fields
        Compare(level, call, 8);
    }
}

// Every skew a 32-bit caller can leave, on one frame wide enough for the
// widest vectors.
void CheckEverySkew(const char* level) {
    Random random(7);
    const int row_size = 718, height = 36, pitch = 768;
    Bytes a = RandomFrame(pitch, height, random, 255), b = RandomFrame(pitch, height, random, 255);
    for (unsigned skew = 0; skew < 64; skew += 4) {
        Call call{nullptr, nullptr, a.data(), b.data() + pitch, row_size, height, pitch, 1};
        std::snprintf(current_case, sizeof current_case, "%s stack skew %u", level, skew);
        Compare(level, call, skew);
    }
}

// A field whose readable bytes are exactly those the kernel may read (field
// lines 2 to n+4, bytes 0 to row_size - 1 of each), with an inaccessible page
// right after the last of them or right before the first.
class FencedField {
public:
    FencedField(int row_size, int height, int pitch, bool fence_after, Random& random) {
        const int last_line = (height - 15) / 2 + 5;  // n + 4
        const size_t field_pitch = 2 * static_cast<size_t>(pitch);
        const size_t readable = (last_line - 2) * field_pitch + static_cast<size_t>(row_size);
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
        line0_ = start - 2 * field_pitch;  // lines 0 and 1 are never read
    }
    ~FencedField() { VirtualFree(base_, 0, MEM_RELEASE); }
    FencedField(const FencedField&) = delete;
    FencedField& operator=(const FencedField&) = delete;
    const uint8_t* line0() const { return line0_; }

private:
    size_t page_ = 0;
    size_t body_ = 0;
    uint8_t* base_ = nullptr;
    const uint8_t* line0_ = nullptr;
};

void CheckFencedFields(const char* level) {
    Random random(99);
    const int row_sizes[] = {2, 4, 30, 34, 62, 66, 126, 130, 190, 258, 716, 718};
    const int heights[] = {15, 16, 17, 22, 40};
    for (int row_size : row_sizes) {
        for (int height : heights) {
            for (int pitch : {row_size, row_size + 2, row_size + 64}) {
                for (bool fence_after : {true, false}) {
                    FencedField a(row_size, height, pitch, fence_after, random);
                    FencedField b(row_size, height, pitch, fence_after, random);
                    Call call{nullptr, nullptr, a.line0(), b.line0(), row_size, height, pitch, 0};
                    std::snprintf(current_case, sizeof current_case,
                                  "%s fenced %s row_size %d height %d pitch %d", level,
                                  fence_after ? "after" : "before", row_size, height, pitch);
                    Compare(level, call, 12);
                }
            }
        }
    }
}

struct Level {
    WeaveCombLevel level;
    WeaveCombKernel kernel;
};
const Level kLevels[] = {{WeaveCombLevel::kPlain, &WeaveCombReference},
                         {WeaveCombLevel::kSse2, &WeaveCombSse2},
                         {WeaveCombLevel::kAvx2, &WeaveCombAvx2},
                         {WeaveCombLevel::kAvx512bw, &WeaveCombAvx512bw}};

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
        if (!ForceWeaveCombLevel(level) || WeaveCombActiveKernel() != l.kernel) {
            ++failures;
            std::printf("FAILED: forcing %s does not install its kernel\n", name);
        }
        current_kernel = l.kernel;
        const int before = failures;
        CheckRandomFrames(name);
        CheckExtremes(name);
        CheckEverySkew(name);
        CheckFencedFields(name);
        std::printf("%s: %s\n", name, failures == before ? "matches the reference" : "FAILED");
        ++checked;
    }
    if (checked < 2) {
        ++failures;
        std::printf("FAILED: no vector level ran\n");
    }
    std::printf("%s\n", failures ? "kernel levels: FAILED" : "kernel levels: ok");
    return failures ? 1 : 0;
}
