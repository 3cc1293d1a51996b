// Every SIMD kernel this CPU runs, called directly, against the reference:
// identical results on random and structured pictures at every threshold,
// row size, height and pitch that matters, and no byte read that the
// reference does not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/analysis/kernels_under_test.h"
#include "tests/analysis/test_frames.h"

namespace vantrice_test {
namespace {

// Out of range; the small ones, where rounding matters; the signed-byte edge
// (127/128); and values across 8..253 on both sides of where the pictures
// below change their scores (a test checks that each of those does).
const int kThresholds[] = {-1000, -1, 0, 1, 2, 3, 7, 8, 31, 32, 64, 100, 127, 128, 159,
                           191, 218, 222, 223, 250, 252, 253, 254, 255, 1000};

// Picture kinds, each a sample generator over (frame line y, byte x).
enum class Picture { kRandom, kHighContrast, kAlternatingLines, kNearThreshold, kRampWithNoise, kNearFullContrast };
const Picture kPictures[] = {Picture::kRandom,        Picture::kHighContrast,  Picture::kAlternatingLines,
                             Picture::kNearThreshold, Picture::kRampWithNoise, Picture::kNearFullContrast};

uint8_t Sample(Picture picture, std::mt19937& rng, int y, int x) {
    switch (picture) {
        case Picture::kRandom: return static_cast<uint8_t>(rng());
        case Picture::kHighContrast: return rng() % 2 ? 255 : 0;
        case Picture::kAlternatingLines:
            return static_cast<uint8_t>((y % 2 ? 235 : 16) + static_cast<int>(rng() % 5) - 2);
        // Small steps: the differences land on and around the rounding and
        // threshold edges (D = 8t + 3 and 8t + 4 for small t).
        case Picture::kNearThreshold:
            return static_cast<uint8_t>(100 + static_cast<int>(rng() % 7) + (x % 8 == 0 ? 3 : 0));
        case Picture::kRampWithNoise: return static_cast<uint8_t>((y * 5 + x / 2 + static_cast<int>(rng() % 9)) % 256);
        // Reduced differences of 251 to 255, the top of the byte range:
        // scores that change at the thresholds just below 254.
        case Picture::kNearFullContrast: return static_cast<uint8_t>(y % 2 ? 255 - rng() % 4 : rng() % 4);
    }
    return 0;
}

Frame MakePicture(Picture picture, int row_size, int height, int pitch, uint32_t seed) {
    Frame frame{row_size, height, pitch, std::vector<uint8_t>(static_cast<size_t>(pitch) * (height + 1) + 1)};
    std::mt19937 rng(seed);
    for (int y = 0; y <= height; ++y)
        for (int x = 0; x < pitch; ++x) frame.bytes[static_cast<size_t>(y) * pitch + x] = Sample(picture, rng, y, x);
    return frame;
}

// Reference scores of the woven fields of two pictures of a kind.
std::pair<int, int> ReferenceScores(Picture picture, int threshold) {
    const int row_size = 720, height = 64;
    const Frame c = MakePicture(picture, row_size, height, row_size, 5);
    const Frame n = MakePicture(picture, row_size, height, row_size, 6);
    int ab = 0, ba = 0;
    WeaveCombReference(ab, ba, c.Top(), n.Bottom(), row_size, height, row_size, threshold);
    return {ab, ba};
}

// Each threshold of 8..253 above is next to a change of some picture's
// scores, so that a kernel that compares wrongly there gives other numbers.
TEST(WeaveCombKernelThresholds, EachMiddleThresholdIsWhereSomePicturesScoresChange) {
    for (int threshold : kThresholds) {
        if (threshold < 8 || threshold > 253) continue;
        bool changes = false;
        for (Picture picture : kPictures) {
            const auto at = ReferenceScores(picture, threshold);
            changes = changes || at != ReferenceScores(picture, threshold - 1) ||
                      at != ReferenceScores(picture, threshold + 1);
        }
        EXPECT_TRUE(changes) << "no picture's scores change at threshold " << threshold;
    }
}

class WeaveCombKernels : public ::testing::TestWithParam<NamedKernel> {
protected:
    // Every threshold; stops at the first mismatch.
    void ExpectSameAsReference(const uint8_t* a, const uint8_t* b, int row_size, int height, int pitch) const {
        for (int threshold : kThresholds) {
            int ref_ab = -7, ref_ba = -7, ab = -9, ba = -9;
            WeaveCombReference(ref_ab, ref_ba, a, b, row_size, height, pitch, threshold);
            GetParam().function(ab, ba, a, b, row_size, height, pitch, threshold);
            ASSERT_EQ(ab, ref_ab) << "row " << row_size << " height " << height << " pitch " << pitch << " threshold "
                                  << threshold;
            ASSERT_EQ(ba, ref_ba) << "row " << row_size << " height " << height << " pitch " << pitch << " threshold "
                                  << threshold;
        }
    }
};

TEST_P(WeaveCombKernels, EveryRowSizeAndHeightUpTo200By40) {
    uint32_t seed = 1;
    for (int row_size = 0; row_size <= 200; ++row_size)
        for (int height = 0; height <= 40; ++height) {
            const Picture picture = kPictures[seed % std::size(kPictures)];
            // Pitch equal to the row, and wider by an odd amount.
            for (int pitch : {row_size, row_size + 1 + static_cast<int>(seed % 37)}) {
                const Frame f = MakePicture(picture, row_size, height, pitch, ++seed);
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(f.Top(), f.Bottom(), row_size, height, pitch));
                // Fields of two different frames.
                const Frame g = MakePicture(picture, row_size, height, pitch, ++seed);
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(f.Top(), g.Bottom(), row_size, height, pitch));
            }
        }
}

TEST_P(WeaveCombKernels, EveryPictureKindOnVideoRows) {
    for (Picture picture : kPictures)
        for (int row_size : {1440, 1441, 3840, 7680})
            for (int height : {480, 481}) {
                SCOPED_TRACE(testing::Message() << "picture " << static_cast<int>(picture));
                const int pitch = (row_size + 63) / 64 * 64;
                const Frame c = MakePicture(picture, row_size, height, pitch, 100 + row_size + height);
                const Frame n = MakePicture(picture, row_size, height, pitch, 200 + row_size + height);
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(c.Top(), c.Bottom(), row_size, height, pitch));
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(c.Bottom(), n.Top(), row_size, height, pitch));
            }
}

TEST_P(WeaveCombKernels, FullHdAndUhdFrames) {
    for (auto [row_size, height] : {std::pair{3840, 1080}, {7680, 2160}, {1440, 2160}})
        for (int pitch : {row_size, row_size + 64}) {
            const Frame c = MakePicture(Picture::kRampWithNoise, row_size, height, pitch, 7);
            const Frame n = MakePicture(Picture::kRandom, row_size, height, pitch, 8);
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(c.Top(), n.Bottom(), row_size, height, pitch));
        }
}

TEST_P(WeaveCombKernels, ReadsNoByteTheReferenceDoesNotRead) {
    std::vector<int> row_sizes;
    for (int r = 1; r <= 200; ++r) row_sizes.push_back(r);
    for (int r : {255, 256, 257, 1439, 1440, 3840}) row_sizes.push_back(r);
    uint32_t seed = 1;
    for (Fence fence : {Fence::kAfterLastByte, Fence::kBeforeFirstByte, Fence::kAfterEachLine, Fence::kBeforeEachLine})
        for (int row_size : row_sizes)
            for (int height : {15, 16, 17, 18, 19, 24, 41, 480}) {
                if (height == 480 && row_size % 16 != 0 && row_size % 16 != 15) continue;
                const int pitch =
                    FencesEachLine(fence) ? static_cast<int>(PageSize()) : row_size + static_cast<int>(seed % 3) * 7;
                std::mt19937 rng(++seed);
                const Picture picture = kPictures[seed % std::size(kPictures)];
                auto sample = [&](int j, int x) { return Sample(picture, rng, j, x); };
                const GuardedField a(row_size, height, pitch, fence, sample, seed);
                const GuardedField b(row_size, height, pitch, fence, sample, seed + 1);
                SCOPED_TRACE(testing::Message() << "fence " << static_cast<int>(fence));
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsReference(a.field(), b.field(), row_size, height, pitch));
            }
}

#if VANTRICE_TEST_X86
// An x86 CPU without any SIMD level leaves the suite uninstantiated, which fails it.
INSTANTIATE_TEST_SUITE_P(Levels, WeaveCombKernels, ::testing::ValuesIn(SimdKernelsUnderTest()),
                         [](const auto& info) { return info.param.name; });
#else
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WeaveCombKernels);  // other CPUs have no SIMD kernels
#endif

}  // namespace
}  // namespace vantrice_test
