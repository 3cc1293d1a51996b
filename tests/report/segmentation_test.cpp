#include "tools/report/segmentation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames each fitting one of two readings (0 or 1) perfectly and the other
// not at all.
std::vector<ReadingRun> RunsOf(const std::vector<int>& fits, float change = 2.5f, size_t min_run = 5,
                               size_t cheap_at = 0) {
  return BestRuns(
      fits.size(), 2, min_run,
      [&](size_t n, float* out) {
        out[0] = fits[n] == 0 ? 0.0f : fits[n] < 0 ? 0.0f : 1.0f;
        out[1] = fits[n] == 1 ? 0.0f : fits[n] < 0 ? 0.0f : 1.0f;
      },
      [&](size_t n) { return n == cheap_at ? 0.1f : change; });
}

std::vector<int> Frames(std::initializer_list<std::pair<int, int>> pieces) {
  std::vector<int> out;
  for (auto [reading, count] : pieces) out.insert(out.end(), static_cast<size_t>(count), reading);
  return out;
}

TEST(BestRuns, OneReadingThroughout) {
  const auto runs = RunsOf(Frames({{1, 40}}));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].begin, 0u);
  EXPECT_EQ(runs[0].end, 40u);
  EXPECT_EQ(runs[0].reading, 1u);
}

TEST(BestRuns, AChangeFoundToTheFrame) {
  for (int at : {5, 17, 35}) {
    const auto runs = RunsOf(Frames({{0, at}, {1, 40 - at}}));
    ASSERT_EQ(runs.size(), 2u) << at;
    EXPECT_EQ(runs[0].end, static_cast<size_t>(at));
    EXPECT_EQ(runs[1].begin, static_cast<size_t>(at));
    EXPECT_EQ(runs[0].reading, 0u);
    EXPECT_EQ(runs[1].reading, 1u);
    EXPECT_EQ(runs[1].end, 40u);
  }
}

TEST(BestRuns, NoRunShorterThanTheLeast) {
  // Five frames of the other reading make a run of their own.
  const auto five = RunsOf(Frames({{0, 20}, {1, 5}, {0, 20}}), 0.5f);
  ASSERT_EQ(five.size(), 3u);
  EXPECT_EQ(five[1].begin, 20u);
  EXPECT_EQ(five[1].end, 25u);
  // Fewer never do, however cheap a change: their run takes a frame of the
  // reading around it, or they go to that reading's run.
  for (int few = 1; few < 5; ++few) {
    for (float change : {0.1f, 0.5f, 2.5f}) {
      for (const auto& frames : {Frames({{0, 20}, {1, few}, {0, 20}}), Frames({{1, few}, {0, 30}}),
                                 Frames({{0, 30}, {1, few}})}) {
        for (const ReadingRun& r : RunsOf(frames, change)) EXPECT_GE(r.end - r.begin, 5u) << few << " " << change;
      }
    }
  }
  const auto four = RunsOf(Frames({{0, 20}, {1, 4}, {0, 20}}), 2.5f);
  ASSERT_EQ(four.size(), 1u);
  EXPECT_EQ(four[0].reading, 0u);
}

TEST(BestRuns, AChangeOnlyWhereItPaysForItself) {
  // Two frames that misfit cost less than a change of 2.5: no change.
  const auto runs = RunsOf(Frames({{0, 20}, {1, 2}, {0, 20}}), 2.5f, 1);
  ASSERT_EQ(runs.size(), 1u);
  // Six cost more than the two changes around them.
  EXPECT_EQ(RunsOf(Frames({{0, 20}, {1, 6}, {0, 20}}), 2.5f, 1).size(), 3u);
}

TEST(BestRuns, FramesThatFitBothGoWhereTheChangeIsCheap) {
  // Ten frames that fit either reading between the two: the change goes to
  // the one place where it costs little.
  for (size_t cheap : {20u, 24u, 29u}) {
    const auto runs = RunsOf(Frames({{0, 20}, {-1, 10}, {1, 20}}), 2.5f, 5, cheap);
    ASSERT_EQ(runs.size(), 2u) << cheap;
    EXPECT_EQ(runs[1].begin, cheap);
  }
}

TEST(BestRuns, AClipShorterThanTheLeastRunIsOneRun) {
  for (size_t n : {1u, 2u, 4u}) {
    const auto runs = RunsOf(std::vector<int>(n, 1));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].reading, 1u);
    EXPECT_EQ(runs[0].end, n);
  }
  EXPECT_TRUE(BestRuns(0, 2, 5, [](size_t, float*) {}, [](size_t) { return 1.0f; }).empty());
}

}  // namespace
