// The fused pass of every level, called directly, against five
// WeaveCombReference calls: identical ten scores on random and structured
// frames at every threshold, row size, height and pitch that matters, and no
// byte read that the five calls do not read.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/weave_comb.h"
#include "analysis/weave_comb_dispatch.h"
#include "analysis/weave_comb_fused.h"
#include "tests/analysis/cpu_levels.h"
#include "tests/analysis/fused_levels.h"
#include "tests/analysis/test_frames.h"

#if defined(__i386__) || defined(__x86_64__)
void WeaveCombFusedAvx512bwEmulated(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height,
                                    int pitch, int threshold);
#endif

namespace vantrice_test {
namespace {

// Thresholds 8 to 253 that change the scores of the pictures below
// (ThresholdsOfTheTablesChangeScores checks that they do).
const int kThresholds[] = {-1000, -1, 0, 1, 2, 3, 7, 8, 20, 60, 120, 200, 223, 254, 255, 1000};
const int kMiddleThresholds[] = {8, 20, 60, 120, 200, 223};
// For the largest frames, whose reference calls take longest.
const int kFewThresholds[] = {-1, 0, 3, 120, 254};

enum class Picture { kRandom, kHighContrast, kAlternatingLines, kNearThreshold, kRampWithNoise };
const Picture kPictures[] = {Picture::kRandom, Picture::kHighContrast, Picture::kAlternatingLines,
                             Picture::kNearThreshold, Picture::kRampWithNoise};

// Luma of frame line y at byte x; every other byte of the frame is junk.
int PictureLuma(Picture picture, std::mt19937& rng, int y, int x) {
    switch (picture) {
        case Picture::kRandom: return static_cast<int>(rng() % 256);
        case Picture::kHighContrast: return rng() % 2 ? 255 : 0;
        case Picture::kAlternatingLines: return (y % 2 ? 235 : 16) + static_cast<int>(rng() % 5) - 2;
        // Small steps: differences on and around the rounding and threshold
        // edges (8t + 3 and 8t + 4 for small t).
        case Picture::kNearThreshold: return 100 + static_cast<int>(rng() % 7) + (x % 8 == 0 ? 3 : 0);
        case Picture::kRampWithNoise: return (y * 5 + x / 2 + static_cast<int>(rng() % 9)) % 256;
    }
    return 0;
}

Frame MakePicture(Picture picture, int row_size, int height, int pitch, uint32_t seed) {
    std::mt19937 rng(seed);
    return MakeFrame(
        row_size, height, pitch, [&](int y, int x) { return PictureLuma(picture, rng, y, x); }, seed + 1);
}

// The ten columns as the five calls give them, written out apart from the
// pass's own table: column c is the weave over/under.
enum FieldName { kCtop, kCbottom, kNtop, kNbottom };
struct Weave {
    FieldName over, under;
};
const Weave kColumnWeaves[10] = {
    {kCtop, kCbottom}, {kCtop, kNbottom}, {kNtop, kCbottom},    {kCbottom, kCtop},    {kCbottom, kNtop},
    {kNbottom, kCtop}, {kCtop, kNtop},    {kNbottom, kCbottom}, {kCbottom, kNbottom}, {kNtop, kCtop},
};

// The expected scores: one WeaveCombReference call per pair of fields, each
// giving the two columns of its two weaves.
void FiveReferenceCalls(int (&scores)[10], const uint8_t* current, const uint8_t* next, int row_size, int height,
                        int pitch, int threshold) {
    const uint8_t* fields[4] = {current, current + pitch, next, next + pitch};
    bool done[10] = {};
    for (int c = 0; c < 10; ++c) {
        if (done[c]) continue;
        const Weave w = kColumnWeaves[c];
        int reverse = 0;
        while (kColumnWeaves[reverse].over != w.under || kColumnWeaves[reverse].under != w.over) ++reverse;
        WeaveCombReference(scores[c], scores[reverse], fields[w.over], fields[w.under], row_size, height, pitch,
                           threshold);
        done[c] = done[reverse] = true;
    }
}

template <size_t N>
void ExpectSameAsFiveCalls(const FusedLevel& level, const uint8_t* current, const uint8_t* next, int row_size,
                           int height, int pitch, const int (&thresholds)[N]) {
    for (int threshold : thresholds) {
        int expected[10], scores[10];
        FiveReferenceCalls(expected, current, next, row_size, height, pitch, threshold);
        for (int& s : scores) s = -7;
        level.function(scores, current, next, row_size, height, pitch, threshold);
        for (int c = 0; c < 10; ++c)
            ASSERT_EQ(scores[c], expected[c]) << level.name << " column " << c << ", row " << row_size << " height "
                                              << height << " pitch " << pitch << " threshold " << threshold;
    }
}

class WeaveCombFusedLevels : public ::testing::TestWithParam<FusedLevel> {
protected:
    void SetUp() override {
        // The compiler's CPU check, not our detection: a detection that loses
        // a level must not lose that level's tests.
        if (!CompilerSaysCpuHas(GetParam().level)) GTEST_SKIP() << "this CPU lacks " << GetParam().name;
    }
};

TEST_P(WeaveCombFusedLevels, EveryRowSizeAndHeightUpTo200By40) {
    uint32_t seed = 1;
    for (int row_size = 0; row_size <= 200; ++row_size)
        for (int height = 0; height <= 40; ++height) {
            const Picture picture = kPictures[seed % std::size(kPictures)];
            // Pitch equal to the row, and wider by an odd amount.
            for (int pitch : {row_size, row_size + 1 + static_cast<int>(seed % 37)}) {
                const Frame c = MakePicture(picture, row_size, height, pitch, ++seed);
                const Frame n = MakePicture(picture, row_size, height, pitch, ++seed);
                ASSERT_NO_FATAL_FAILURE(
                    ExpectSameAsFiveCalls(GetParam(), c.Top(), n.Top(), row_size, height, pitch, kThresholds));
            }
        }
}

TEST_P(WeaveCombFusedLevels, EveryPictureKindOnVideoRows) {
    for (Picture picture : kPictures)
        for (int row_size : {1440, 1441, 3840, 7680})
            for (int height : {480, 481}) {
                SCOPED_TRACE(testing::Message() << "picture " << static_cast<int>(picture));
                const int pitch = (row_size + 63) / 64 * 64;
                const Frame c = MakePicture(picture, row_size, height, pitch, 100 + row_size + height);
                const Frame n = MakePicture(picture, row_size, height, pitch, 200 + row_size + height);
                // Every threshold where the reference calls take least time.
                if (row_size < 3840) {
                    ASSERT_NO_FATAL_FAILURE(
                        ExpectSameAsFiveCalls(GetParam(), c.Top(), n.Top(), row_size, height, pitch, kThresholds));
                    // A repeated frame, as pulldown gives: the cross-frame weaves equal the frame's own.
                    ASSERT_NO_FATAL_FAILURE(
                        ExpectSameAsFiveCalls(GetParam(), c.Top(), c.Top(), row_size, height, pitch, kFewThresholds));
                } else {
                    ASSERT_NO_FATAL_FAILURE(
                        ExpectSameAsFiveCalls(GetParam(), c.Top(), n.Top(), row_size, height, pitch, kFewThresholds));
                }
            }
}

TEST_P(WeaveCombFusedLevels, FullHdAndUhdFrames) {
    for (auto [row_size, height] : {std::pair{3840, 1080}, {7680, 2160}, {1440, 2160}})
        for (int pitch : {row_size, row_size + 64}) {
            const Frame c = MakePicture(Picture::kRampWithNoise, row_size, height, pitch, 7);
            const Frame n = MakePicture(Picture::kRandom, row_size, height, pitch, 8);
            ASSERT_NO_FATAL_FAILURE(
                ExpectSameAsFiveCalls(GetParam(), c.Top(), n.Top(), row_size, height, pitch, kFewThresholds));
        }
}

// A frame holding only the bytes the five calls may read (frame lines 4 to
// 2 x last + 1, the last read byte of each), fenced by unreadable pages:
// after its last read byte, before its first, or around every read line
// (pitch two pages, each line on the first of them). The bytes around the
// luma hold junk.
class GuardedFrame {
public:
    GuardedFrame(int row_size, int height, int pitch, Fence fence, Picture picture, uint32_t seed) {
        const int last = LastReadLine(height);
        const size_t page = PageSize();
        if (last < 2 || row_size <= 0) {
            block_ = std::make_unique<GuardedBlock>(0, true);
            frame_ = block_->Unreadable();
            return;
        }
        const int first_line = 4, last_line = 2 * last + 1;
        const size_t line_bytes = static_cast<size_t>(LastReadByte(row_size)) + 1;
        std::mt19937 rng(seed);
        uint8_t* line4 = nullptr;
        if (FencesEachLine(fence)) {
            if (static_cast<size_t>(pitch) != 2 * page || line_bytes > page) throw std::invalid_argument("pitch");
            mapped_size_ = (2 * static_cast<size_t>(last_line - first_line + 1) + 1) * page;
            void* base = mmap(nullptr, mapped_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
            mapped_ = static_cast<uint8_t*>(base);
            for (int y = first_line; y <= last_line; ++y) {
                uint8_t* line_page = mapped_ + (2 * static_cast<size_t>(y - first_line) + 1) * page;
                if (mprotect(line_page, page, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect");
                for (size_t i = 0; i < page; ++i) line_page[i] = static_cast<uint8_t>(i * 167 + y * 29 + seed);
            }
            line4 = mapped_ + page + (fence == Fence::kAfterEachLine ? page - line_bytes : 0);
        } else {
            const size_t size = static_cast<size_t>(last_line - first_line) * pitch + line_bytes;
            block_ = std::make_unique<GuardedBlock>(size, fence == Fence::kAfterLastByte);
            for (size_t i = 0; i < size; ++i) block_->data()[i] = static_cast<uint8_t>(i * 167 + seed);
            line4 = block_->data();
        }
        for (int y = first_line; y <= last_line; ++y)
            for (size_t x = 0; x < line_bytes; x += 2)
                line4[static_cast<size_t>(y - first_line) * pitch + x] =
                    static_cast<uint8_t>(PictureLuma(picture, rng, y, static_cast<int>(x)));
        frame_ = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(line4) -
                                                  static_cast<uintptr_t>(first_line) * pitch);
    }
    ~GuardedFrame() {
        if (mapped_) munmap(mapped_, mapped_size_);
    }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;

    const uint8_t* frame() const { return frame_; }

private:
    std::unique_ptr<GuardedBlock> block_;
    uint8_t* mapped_ = nullptr;
    size_t mapped_size_ = 0;
    const uint8_t* frame_ = nullptr;
};

TEST_P(WeaveCombFusedLevels, ReadsNoByteTheFiveCallsDoNotRead) {
    // Both kinds of walk (counting every reduced difference, or only those
    // above the threshold) read the same bytes.
    const int thresholds[] = {0, 3};
    std::vector<int> row_sizes;
    for (int r = 1; r <= 200; ++r) row_sizes.push_back(r);
    for (int r : {255, 256, 257, 1439, 1440, 3840}) row_sizes.push_back(r);
    uint32_t seed = 1;
    for (Fence fence : {Fence::kAfterLastByte, Fence::kBeforeFirstByte, Fence::kAfterEachLine, Fence::kBeforeEachLine})
        for (int row_size : row_sizes)
            for (int height : {0, 14, 15, 16, 17, 18, 19, 24, 41, 480}) {
                if (height == 480 && row_size % 16 != 0 && row_size % 16 != 15) continue;
                const int pitch = FencesEachLine(fence) ? 2 * static_cast<int>(PageSize())
                                                        : row_size + static_cast<int>(seed % 3) * 7;
                ++seed;
                const Picture picture = kPictures[seed % std::size(kPictures)];
                const GuardedFrame c(row_size, height, pitch, fence, picture, seed);
                const GuardedFrame n(row_size, height, pitch, fence, picture, seed + 1000);
                SCOPED_TRACE(testing::Message() << "fence " << static_cast<int>(fence));
                ASSERT_NO_FATAL_FAILURE(
                    ExpectSameAsFiveCalls(GetParam(), c.frame(), n.frame(), row_size, height, pitch, thresholds));
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, WeaveCombFusedLevels, ::testing::ValuesIn(FusedLevels()),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__i386__) || defined(__x86_64__)
// The AVX-512BW pass's own source built on SIMDe's portable intrinsics
// (tests/analysis/emulated_avx512): it runs on every CPU, those without
// AVX-512 too.
INSTANTIATE_TEST_SUITE_P(Emulated, WeaveCombFusedLevels,
                         ::testing::Values(FusedLevel{"avx512bw", WeaveCombLevel::kPlain,
                                                      &WeaveCombFusedAvx512bwEmulated}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// The middle thresholds of the tables are worth their time only where they
// decide something: on the pictures above each drops some reduced difference
// that the next lower one counts.
TEST(WeaveCombFusedTables, ThresholdsOfTheTablesChangeScores) {
    for (int threshold : kMiddleThresholds) {
        bool changes = false;
        for (Picture picture : kPictures) {
            const Frame c = MakePicture(picture, 1440, 480, 1472, 11), n = MakePicture(picture, 1440, 480, 1472, 12);
            int at[10], below[10];
            FiveReferenceCalls(at, c.Top(), n.Top(), 1440, 480, 1472, threshold);
            FiveReferenceCalls(below, c.Top(), n.Top(), 1440, 480, 1472, threshold - 1);
            for (int col = 0; col < 10; ++col) changes |= at[col] != below[col];
        }
        EXPECT_TRUE(changes) << "threshold " << threshold;
    }
}

}  // namespace
}  // namespace vantrice_test
