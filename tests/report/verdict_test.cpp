#include "tools/report/verdict.h"

#include <gtest/gtest.h>

#include "tools/report/report_text.h"
#include "weave_model.h"

namespace {

// One frame from real logs of ffmpeg clips (720x480).
struct FrameCase {
  const char* what;
  std::array<uint32_t, kColumns> score;
  bool combed;
  FieldOrder order;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class JudgeFrameCase : public testing::TestWithParam<FrameCase> {};

TEST_P(JudgeFrameCase, Verdict) {
  const FrameCase& c = GetParam();
  FrameScores f;
  f.frame = 7;
  f.score = c.score;
  const FrameVerdict v = JudgeFrame(f, 20);
  EXPECT_EQ(v.combed, c.combed) << c.what;
  EXPECT_EQ(v.order, c.order) << c.what;
  EXPECT_EQ(v.frame, 7u);
}

INSTANTIATE_TEST_SUITE_P(
    RealFrames, JudgeFrameCase,
    testing::Values(
        FrameCase{"progressive, moving", {344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005}, false,
                  FieldOrder::kUnknown},
        FrameCase{"interlaced top first", {840, 1652, 552, 632, 771, 1461, 1218, 1006, 1222, 1007}, true,
                  FieldOrder::kTopFirst},
        FrameCase{"interlaced top first, frame weave below the cross weave",
                  {620, 1500, 827, 833, 628, 1681, 1047, 1257, 1056, 1253}, true, FieldOrder::kTopFirst},
        FrameCase{"interlaced bottom first", {585, 582, 1419, 1034, 1613, 1000, 1115, 1061, 1092, 1092}, true,
                  FieldOrder::kBottomFirst},
        FrameCase{"pulldown, fields of two film frames, top first",
                  {1354, 2050, 362, 1145, 368, 1999, 1343, 1302, 1521, 1131}, true, FieldOrder::kTopFirst},
        FrameCase{"pulldown, fields of two film frames, bottom first",
                  {743, 455, 1164, 1154, 1417, 1062, 881, 846, 868, 876}, true, FieldOrder::kBottomFirst},
        FrameCase{"pulldown, top field repeated in the next frame",
                  {352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235}, false, FieldOrder::kUnknown},
        FrameCase{"pulldown, bottom field repeated in the next frame",
                  {1555, 1555, 3163, 1700, 3300, 1700, 3200, 3163, 3163, 3180}, false, FieldOrder::kUnknown},
        FrameCase{"still", {300, 302, 301, 305, 303, 300, 310, 309, 311, 308}, false, FieldOrder::kUnknown},
        FrameCase{"flat picture", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, FieldOrder::kUnknown},
        FrameCase{"within the noise margin", {22, 3, 20, 20, 20, 20, 20, 20, 20, 20}, false,
                  FieldOrder::kUnknown}),
    [](const testing::TestParamInfo<FrameCase>& info) { return "case" + std::to_string(info.index); });

std::vector<ModelFrame> Join(std::vector<ModelFrame> a, std::vector<ModelFrame> b) {
  // Pictures and instants of the second clip come after those of the first.
  for (ModelFrame& f : b) {
    for (ModelField* field : {&f.top, &f.bottom}) {
      field->picture += 100000;
      field->instant += 100000;
    }
  }
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ClipCase {
  const char* what;
  std::vector<ModelFrame> frames;
  const char* verdict;
  const char* combed;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.what; }

class ClipVerdictCase : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipVerdictCase, VerdictAndCombedFrames) {
  const ClipCase& c = GetParam();
  const ClipAnalysis a = AnalyseScores(ModelLog(c.frames));
  EXPECT_EQ(ClipVerdict(a), c.verdict) << c.what;
  EXPECT_EQ(CombedRanges(a), c.combed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ClipVerdictCase,
    testing::Values(
        ClipCase{"progressive", ProgressiveFrames(40), "progressive", "none"},
        ClipCase{"interlaced tff", InterlacedFrames(40, true), "interlaced, top field first", "0-38"},
        ClipCase{"interlaced bff", InterlacedFrames(40, false), "interlaced, bottom field first", "0-38"},
        ClipCase{"still", StillFrames(20), "still (too little motion to tell)", "none"},
        ClipCase{"pulldown tff", TelecinedFrames(31, true),
                 "telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3)",
                 "2-3, 7-8, 12-13, 17-18, 22-23, 27-28"},
        ClipCase{"pulldown bff", TelecinedFrames(31, false),
                 "telecined (3:2 pulldown), bottom field first, phase 2 (combed frames n mod 5 = 2,3)",
                 "2-3, 7-8, 12-13, 17-18, 22-23, 27-28"},
        ClipCase{"pulldown, cadence moved by one", TelecinedFrames(21, true, 1),
                 "telecined (3:2 pulldown), top field first, phase 1 (combed frames n mod 5 = 1,2)",
                 "1-2, 6-7, 11-12, 16-17"},
        ClipCase{"pulldown, cadence moved by three", TelecinedFrames(21, false, 3),
                 "telecined (3:2 pulldown), bottom field first, phase 4 (combed frames n mod 5 = 4,0)",
                 "0, 4-5, 9-10, 14-15, 19"},
        // The last interlaced frame weaves better by itself than with a field
        // across the cut, so it counts as the first of the progressive range.
        ClipCase{"interlaced, then progressive", Join(InterlacedFrames(30, false), ProgressiveFrames(30)),
                 "mixed: frames 0-28 interlaced, bottom field first; frames 29-58 progressive", "0-28"},
        ClipCase{"progressive, then interlaced", Join(ProgressiveFrames(30), InterlacedFrames(30, true)),
                 "mixed: frames 0-29 progressive; frames 30-58 interlaced, top field first", "30-58"}),
    [](const testing::TestParamInfo<ClipCase>& info) { return "case" + std::to_string(info.index); });

TEST(ClipVerdict, PulldownAfterProgressiveStartsAtItsFirstCombedFrame) {
  // The pulldown clip's first two frames weave clean; seen from the scores
  // they are progressive, so the range starts with the first combed pair.
  const ClipAnalysis a = AnalyseScores(ModelLog(Join(ProgressiveFrames(40), TelecinedFrames(30, true))));
  ASSERT_EQ(a.segments.size(), 2u) << ClipVerdict(a);
  EXPECT_EQ(a.segments[0].kind, ContentKind::kProgressive);
  EXPECT_EQ(a.segments[1].kind, ContentKind::kTelecined);
  EXPECT_EQ(a.segments[1].order, FieldOrder::kTopFirst);
  EXPECT_EQ(a.segments[1].phase, 2);
  EXPECT_GE(a.segments[1].first, 40u);
  EXPECT_LE(a.segments[1].first, 42u);
  EXPECT_EQ(CombedRanges(a), "42-43, 47-48, 52-53, 57-58, 62-63, 67-68");
}

TEST(ClipVerdict, AStrayCombedFrameDoesNotSplitTheClip) {
  std::vector<FrameScores> log = ModelLog(ProgressiveFrames(40));
  log[20].score[kCtCb] = 2000;  // one bad frame
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(ClipVerdict(a), "progressive");
  EXPECT_EQ(CombedRanges(a), "20");
}

TEST(ClipVerdict, AShortBurstOfInterlacingDoesNotMakeARange) {
  std::vector<ModelFrame> frames = ProgressiveFrames(20);
  std::vector<ModelFrame> burst = InterlacedFrames(3, true);
  std::vector<ModelFrame> rest = ProgressiveFrames(20);
  std::vector<ModelFrame> all = Join(Join(frames, burst), rest);
  const ClipAnalysis a = AnalyseScores(ModelLog(all));
  EXPECT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
}

TEST(ClipVerdict, FrameNumbersComeFromTheLog) {
  const ClipAnalysis a = AnalyseScores(ModelLog(TelecinedFrames(21, true), 1000));
  // Frames 1002-1003 are the combed pair: 1002 mod 5 = 2.
  EXPECT_EQ(ClipVerdict(a), "telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3)");
  EXPECT_EQ(CombedRanges(a), "1002-1003, 1007-1008, 1012-1013, 1017-1018");
  EXPECT_EQ(a.segments.front().first, 1000u);
  EXPECT_EQ(a.segments.back().last, 1019u);
}

TEST(ClipVerdict, ManyRangesAreSummedUpByTheContentOfMostFrames) {
  std::vector<ModelFrame> frames;
  for (int k = 0; k < 5; ++k) {
    frames = Join(frames, ProgressiveFrames(40));
    frames = Join(frames, InterlacedFrames(20, k % 2 == 0));
  }
  const ClipAnalysis a = AnalyseScores(ModelLog(frames));
  ASSERT_EQ(a.segments.size(), 10u);
  EXPECT_EQ(ClipVerdict(a), "mixed: 10 ranges, most frames progressive");
  EXPECT_EQ(RangeText(a.segments[1]), "frames 40-58 interlaced, top field first");
  EXPECT_EQ(RangeText(a.segments[3]), "frames 100-118 interlaced, bottom field first");
}

TEST(ClipVerdict, VeryShortClipsGetAVerdict) {
  for (int frames : {2, 3, 6}) {
    const ClipAnalysis a = AnalyseScores(ModelLog(InterlacedFrames(frames, true)));
    EXPECT_EQ(ClipVerdict(a), "interlaced, top field first") << frames << " frames";
    const ClipAnalysis p = AnalyseScores(ModelLog(ProgressiveFrames(frames)));
    EXPECT_EQ(ClipVerdict(p), "progressive") << frames << " frames";
  }
}

TEST(ClipVerdict, SegmentsCoverEveryFrameInOrder) {
  const auto frames = Join(Join(ProgressiveFrames(25), TelecinedFrames(40, false)), InterlacedFrames(25, true));
  const ClipAnalysis a = AnalyseScores(ModelLog(frames));
  ASSERT_EQ(a.segments.size(), 3u) << ClipVerdict(a);
  EXPECT_EQ(a.segments[0].first, 0u);
  for (size_t k = 1; k < a.segments.size(); ++k) EXPECT_EQ(a.segments[k].first, a.segments[k - 1].last + 1);
  EXPECT_EQ(a.segments.back().last, frames.size() - 2);
  EXPECT_EQ(a.segments[1].kind, ContentKind::kTelecined);
  EXPECT_EQ(a.segments[1].order, FieldOrder::kBottomFirst);
  EXPECT_EQ(a.segments[2].kind, ContentKind::kInterlaced);
  EXPECT_EQ(a.segments[2].order, FieldOrder::kTopFirst);
}

TEST(ClipVerdict, GrainOnEveryWeaveDoesNotHideTheFieldOrder) {
  // Grain adds about the same to every weave; what motion adds on top still
  // tells the kinds apart.
  for (bool top_first : {true, false}) {
    std::vector<FrameScores> log = ModelLog(InterlacedFrames(40, top_first));
    for (FrameScores& f : log)
      for (uint32_t& s : f.score) s += 2000;
    const ClipAnalysis a = AnalyseScores(log);
    EXPECT_EQ(ClipVerdict(a), top_first ? "interlaced, top field first" : "interlaced, bottom field first");
    EXPECT_EQ(CombedRanges(a), "0-38");
  }
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(31, false));
  for (FrameScores& f : log)
    for (uint32_t& s : f.score) s += 2000;
  EXPECT_EQ(CombedRanges(AnalyseScores(log)), "2-3, 7-8, 12-13, 17-18, 22-23, 27-28");
}

TEST(NoiseFloor, IsHalfTheMedianCleanestScore) {
  std::vector<FrameScores> log = ModelLog(ProgressiveFrames(9));
  for (size_t n = 0; n < log.size(); ++n) log[n].score.fill(1000 + 100 * static_cast<uint32_t>(n));
  EXPECT_EQ(NoiseFloor(log), (1000u + 400u) / 2);
}

TEST(NoiseMargin, IsASixteenthOfTheMedianCleanestScoreAndAtLeastFour) {
  auto log_of = [](std::vector<uint32_t> lowest) {
    std::vector<FrameScores> log;
    for (uint32_t v : lowest) {
      FrameScores f;
      f.frame = static_cast<uint32_t>(log.size());
      f.score.fill(v + 500);
      f.score[kColumns - 1 - f.frame % kColumns] = v;
      log.push_back(f);
    }
    return log;
  };
  EXPECT_EQ(NoiseMargin(log_of({0, 0, 0})), 4u);
  EXPECT_EQ(NoiseMargin(log_of({1600, 1600, 50000, 10})), 100u);  // one stray frame moves no median
  EXPECT_EQ(NoiseMargin(log_of({3200, 10, 3200, 90000, 3200})), 200u);
}

}  // namespace
