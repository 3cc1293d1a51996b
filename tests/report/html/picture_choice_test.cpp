// Which frames the page shows, and which film frame the fix makes of each:
// checked against what the modelled clips' fields are, not against the
// code's own arithmetic.
#include "tools/report/picture_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/report/weave_model.h"
#include "tools/report/range_pattern.h"

namespace {

std::vector<ModelFrame> Join(std::vector<ModelFrame> a, std::vector<ModelFrame> b) {
  const int pictures = a.empty() ? 0 : std::max(a.back().top.picture, a.back().bottom.picture) + 1;
  const int instants = a.empty() ? 0 : std::max(a.back().top.instant, a.back().bottom.instant) + 1;
  for (ModelFrame& f : b) {
    for (ModelField* field : {&f.top, &f.bottom}) field->picture += pictures, field->instant += instants;
    a.push_back(f);
  }
  return a;
}

// The model's field of frame `i`: the first (true) or second in time.
const ModelField& FieldOf(const std::vector<ModelFrame>& frames, uint32_t i, bool first, bool top_first) {
  return first == top_first ? frames[i].top : frames[i].bottom;
}

}  // namespace

TEST(ChoosePictures, ATelecinedRangeShowsOneWholeCycleCleanFramesFirst) {
  const std::vector<FrameScores> log = ModelLog(TelecinedFrames(120, true));
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 1u);
  const std::vector<PictureChoice> c = ChoosePictures(log, a, 100);
  std::vector<uint32_t> pattern;
  for (const PictureChoice& p : c)
    if (p.role == PictureRole::kPattern) pattern.push_back(p.frame);
  std::sort(pattern.begin(), pattern.end());
  ASSERT_EQ(pattern.size(), 5u);
  for (size_t i = 1; i < pattern.size(); ++i) EXPECT_EQ(pattern[i], pattern[0] + i);
  // Three clean frames, then the two that mix film frames.
  const Segment& s = a.segments[0];
  EXPECT_FALSE(PatternCombs(s, pattern[0]));
  EXPECT_FALSE(PatternCombs(s, pattern[2]));
  EXPECT_TRUE(PatternCombs(s, pattern[3]));
  EXPECT_TRUE(PatternCombs(s, pattern[4]));
  // Not at the very start of the range, where a cadence may settle.
  EXPECT_GE(pattern[0], 5u);
  // The run's first listed frame picks the place, and it combs.
  EXPECT_TRUE(PatternCombs(s, c[0].frame));
}

TEST(ChoosePictures, EveryFrameThatBreaksThePatternAndTheWorstAreShownEachRangeInTurn) {
  std::vector<FrameScores> log = ModelLog(Join(TelecinedFrames(100, true), InterlacedFrames(100, true)));
  // Two film frames that comb where the cadence says clean (a spike in the
  // frame's own weave), in the film; in the interlaced video one that weaves
  // clean, and the worst of all.
  const std::set<uint32_t> spikes = {40, 71, 170};
  for (uint32_t f : {40, 71}) log[f].score[kCtCb] = 6 * log[f].score[kCtCb];
  log[170].score[kCtCb] /= 8;
  log[150].score[kCtCb] *= 3;
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 2u);
  std::set<uint32_t> breaks;
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const size_t k = a.frames[i].frame <= a.segments[0].last ? 0 : 1;
    if (BreaksPattern(a.segments[k], a.frames[i])) breaks.insert(a.frames[i].frame);
  }
  for (uint32_t f : spikes) ASSERT_TRUE(breaks.count(f)) << f;

  const std::vector<PictureChoice> c = ChoosePictures(log, a, 100);
  std::set<uint32_t> shown_breaks, all;
  size_t worst_of[2] = {0, 0};
  for (const PictureChoice& p : c) {
    EXPECT_TRUE(all.insert(p.frame).second) << "frame " << p.frame << " twice";
    if (p.role == PictureRole::kBreak) shown_breaks.insert(p.frame);
    if (p.worst) ++worst_of[p.range];
  }
  for (uint32_t f : breaks) {
    EXPECT_TRUE(all.count(f)) << "frame " << f << " breaks the pattern and is not shown";
  }
  EXPECT_EQ(worst_of[0], 1u);
  EXPECT_EQ(worst_of[1], 1u);
  EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const PictureChoice& p) { return p.frame == 150 && p.worst; }));
  // Patterns before worst frames, worst frames before breaks.
  for (size_t i = 1; i < c.size(); ++i) EXPECT_LE(static_cast<int>(c[i - 1].role), static_cast<int>(c[i].role)) << i;
}

TEST(ChoosePictures, TheCapKeepsGroupsWholeAndReachesEveryRange) {
  const std::vector<FrameScores> log =
      ModelLog(Join(Join(TelecinedFrames(60, true), InterlacedFrames(60, true)), ProgressiveFrames(60)));
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 3u);
  // Room for the patterns of the first two ranges (5 + 3) and one frame
  // more: not the third's pattern of two, but the first range's worst.
  const std::vector<PictureChoice> c = ChoosePictures(log, a, 9);
  ASSERT_EQ(c.size(), 9u);
  std::vector<size_t> per_range(3, 0);
  for (const PictureChoice& p : c) per_range[p.range]++;
  EXPECT_EQ(per_range[0], 6u);
  EXPECT_EQ(per_range[1], 3u);
  EXPECT_EQ(c.back().role, PictureRole::kWorst);
  for (const PictureChoice& p : c) {
    const auto same_group = std::count_if(c.begin(), c.end(), [&](const PictureChoice& q) { return q.group == p.group; });
    if (p.role == PictureRole::kPattern) {
      EXPECT_EQ(same_group, p.range == 0 ? 5 : 3);
    }
  }
  EXPECT_TRUE(ChoosePictures(log, a, 0).empty());
}

// For every frame of film in each cadence and order, the frame the fix shows
// is a whole film frame: both its fields of one picture, one of them this
// frame's.
TEST(FixedFrameFor, EveryFilmFrameShownIsOneFilmFrameHoldingAFieldOfTheFrame) {
  struct Case {
    const char* name;
    std::vector<int> copies;
    int skip;
  };
  for (const Case& cs : {Case{"3:2", {2, 3}, 0}, Case{"3:2 cut", {2, 3}, 3}, Case{"2:3:3:2", {2, 3, 3, 2}, 2},
                         Case{"euro", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 4}}) {
    for (bool top_first : {true, false}) {
      SCOPED_TRACE(std::string(cs.name) + (top_first ? " tff" : " bff"));
      const std::vector<ModelFrame> frames = PulldownFrames(150, top_first, cs.copies, cs.skip, 2);
      const std::vector<FrameScores> log = ModelLog(frames);
      const ClipAnalysis a = AnalyseScores(log);
      ASSERT_EQ(a.segments.size(), 1u);
      ASSERT_EQ(a.segments[0].kind, ContentKind::kTelecined);
      const Fix fix = SuggestFix(a);
      // The order the fix pairs fields in: an odd number of fields cut makes the bottom ones first.
      const bool tff = a.segments[0].order == FieldOrder::kTopFirst;
      size_t shown = 0;
      for (uint32_t n = 0; n + 4 < log.size(); ++n) {
        const FixedFrame f = FixedFrameFor(a, fix, 0, n);
        if (!f.changed) continue;
        ++shown;
        ASSERT_LE(f.trim_first, n);
        ASSERT_GT(f.trim_end, n + 1);
        const uint32_t i = f.woven / 2;
        const ModelField& one = FieldOf(frames, i, f.woven % 2 == 0, tff);
        const ModelField& two = f.woven % 2 == 0 ? FieldOf(frames, i, false, tff) : FieldOf(frames, i + 1, true, tff);
        EXPECT_EQ(one.picture, two.picture) << "frame " << n << ": woven frame " << f.woven << " mixes two pictures";
        EXPECT_TRUE(i == n || (f.woven % 2 == 1 && (i == n || i + 1 == n))) << "frame " << n << ": woven " << f.woven;
        EXPECT_NE(f.chain.find("select="), std::string::npos);
      }
      EXPECT_GT(shown, log.size() * 3 / 4);
    }
  }
}

TEST(FixedFrameFor, InterlacedFramesAreDeinterlacedAtTheFrameRateWithinTheirRange) {
  const std::vector<FrameScores> log = ModelLog(Join(TelecinedFrames(60, false), InterlacedFrames(60, false)));
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 2u);
  const Fix fix = SuggestFix(a);
  const uint32_t first = a.segments[1].first;
  const FixedFrame at_start = FixedFrameFor(a, fix, 1, first);
  EXPECT_TRUE(at_start.changed);
  EXPECT_EQ(at_start.trim_first, first);  // nothing before the range, as the joined fix cuts it
  EXPECT_EQ(at_start.output, 0u);
  const FixedFrame inside = FixedFrameFor(a, fix, 1, first + 10);
  EXPECT_EQ(inside.trim_first, first + 9);
  EXPECT_EQ(inside.trim_end, first + 12);
  EXPECT_EQ(inside.output, 1u);
  EXPECT_EQ(inside.chain, "bwdif=mode=send_frame:parity=bff");
}

TEST(FixedFrameFor, NothingToShowWhereTheFixLeavesFramesAlone) {
  const std::vector<FrameScores> log = ModelLog(ProgressiveFrames(60));
  const ClipAnalysis a = AnalyseScores(log);
  const FixedFrame f = FixedFrameFor(a, SuggestFix(a), 0, 10);
  EXPECT_FALSE(f.changed);
  EXPECT_NE(f.caption.find("stays as it is"), std::string::npos);
}
