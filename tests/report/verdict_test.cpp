#include "tools/report/verdict.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/report/report_text.h"
#include "weave_model.h"

namespace {

// One frame from real logs of ffmpeg clips, with the noise level of the
// frames around it.
struct FrameCase {
  const char* what;
  std::array<uint32_t, kColumns> score;
  NoiseLevel noise;
  bool combed;
  FieldOrder order;
  int two_pictures = -1;  // 0 or 1; -1: not checked (a frame that could go either way)
  int above_clean = -1;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class JudgeFrameCase : public testing::TestWithParam<FrameCase> {};

TEST_P(JudgeFrameCase, Verdict) {
  const FrameCase& c = GetParam();
  FrameScores f;
  f.frame = 7;
  f.score = c.score;
  const FrameVerdict v = JudgeFrame(f, c.noise);
  EXPECT_EQ(v.combed, c.combed) << c.what;
  EXPECT_EQ(v.order, c.order) << c.what;
  if (c.two_pictures >= 0) {
    EXPECT_EQ(v.two_pictures, c.two_pictures == 1) << c.what;
  }
  if (c.above_clean >= 0) {
    EXPECT_EQ(v.above_clean, c.above_clean == 1) << c.what;
  }
  EXPECT_EQ(v.frame, 7u);
}

// Raw scores compared (no floor), as in the frames of 720x480 clips.
constexpr NoiseLevel Raw(uint32_t clean) { return NoiseLevel{clean, 0, 20}; }

INSTANTIATE_TEST_SUITE_P(
    RealFrames, JudgeFrameCase,
    testing::Values(
        FrameCase{"progressive, moving", {344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005}, Raw(344), false,
                  FieldOrder::kUnknown},
        FrameCase{"interlaced top first", {840, 1652, 552, 632, 771, 1461, 1218, 1006, 1222, 1007}, Raw(560), true,
                  FieldOrder::kTopFirst},
        // testsrc2 at 640x480, from 60p: a cross weave better than its own,
        // but the fields a frame apart clearly worse than its own.
        FrameCase{"interlaced top first: fields half a frame apart",
                  {796, 1640, 597, 598, 807, 1468, 1217, 1039, 1249, 1015}, NoiseLevelOf(600, 1650), true,
                  FieldOrder::kTopFirst, 0, 1},
        FrameCase{"interlaced top first, frame weave below the cross weave",
                  {620, 1500, 827, 833, 628, 1681, 1047, 1257, 1056, 1253}, Raw(620), true, FieldOrder::kTopFirst},
        FrameCase{"interlaced bottom first", {585, 582, 1419, 1034, 1613, 1000, 1115, 1061, 1092, 1092}, Raw(585),
                  true, FieldOrder::kBottomFirst},
        FrameCase{"pulldown, fields of two film frames, top first",
                  {1354, 2050, 362, 1145, 368, 1999, 1343, 1302, 1521, 1131}, Raw(350), true, FieldOrder::kTopFirst,
                  1, 1},
        FrameCase{"pulldown, fields of two film frames, bottom first",
                  {743, 455, 1164, 1154, 1417, 1062, 881, 846, 868, 876}, Raw(455), true, FieldOrder::kBottomFirst,
                  1, 1},
        FrameCase{"pulldown, top field repeated in the next frame",
                  {352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235}, Raw(350), false, FieldOrder::kUnknown},
        FrameCase{"pulldown, bottom field repeated in the next frame",
                  {1555, 1555, 3163, 1700, 3300, 1700, 3200, 3163, 3163, 3180}, Raw(1555), false,
                  FieldOrder::kUnknown},
        FrameCase{"shifted 2:2, top first: the bottom field and the next top one picture",
                  {1345, 1999, 363, 1147, 366, 1965, 1338, 1272, 1487, 1138}, NoiseLevelOf(370, 2050), true,
                  FieldOrder::kTopFirst, 1, 1},
        FrameCase{"still", {300, 302, 301, 305, 303, 300, 310, 309, 311, 308}, Raw(300), false, FieldOrder::kUnknown},
        FrameCase{"flat picture", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Raw(0), false, FieldOrder::kUnknown},
        FrameCase{"within the noise margin", {22, 3, 20, 20, 20, 20, 20, 20, 20, 20}, Raw(3), false,
                  FieldOrder::kUnknown},
        // The last frame after a field-rate bwdif: its own weave at the clean
        // level, the next (last) frame only smoother.
        FrameCase{"last frame of a deinterlaced clip", {218, 303, 151, 450, 549, 529, 354, 305, 306, 346},
                  NoiseLevelOf(220, 510), true, FieldOrder::kTopFirst, 0, 0},
        // Heavy grain (noise=alls=20 at 640x480): every score near 4000, the
        // motion only in what lies above.
        FrameCase{"grainy interlaced top first", {4012, 4570, 4098, 4144, 3940, 4730, 4255, 4432, 4269, 4399},
                  NoiseLevelOf(4000, 4900), true, FieldOrder::kTopFirst},
        // testsrc2 at 320x240, progressive: one cross weave gains from the
        // motion, but both are over twice its own.
        FrameCase{"fine detail moving, progressive", {633, 984, 1373, 647, 1005, 1382, 926, 1322, 941, 1309},
                  NoiseLevelOf(620, 1600), false, FieldOrder::kUnknown}),
    [](const testing::TestParamInfo<FrameCase>& info) { return "case" + std::to_string(info.index); });

TEST(JudgeFrame, FineDetailMovingWeavesCleanByItsMargin) {
  // testsrc at 320x240: both cross weaves only a fifth above its own weave,
  // by three times the margin; a still noisy picture stays within it.
  FrameScores moving;
  moving.score = {651, 767, 788, 1192, 1316, 1313, 774, 769, 769, 774};
  EXPECT_TRUE(JudgeFrame(moving, NoiseLevelOf(650, 1330)).clean);
  FrameScores still;
  still.score = {1932, 1923, 1917, 1927, 1912, 1924, 1919, 1918, 1915, 1918};
  const FrameVerdict v = JudgeFrame(still, NoiseLevelOf(1915, 1925));
  EXPECT_FALSE(v.clean);
  EXPECT_FALSE(v.combed);
}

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
  std::vector<FrameScores> log = {};  // when not made from `frames`
};

// Euro pulldown: eleven film frames of two fields, then one of three.
const std::vector<int> kEuro = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.what; }

class ClipVerdictCase : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipVerdictCase, VerdictAndCombedFrames) {
  const ClipCase& c = GetParam();
  const ClipAnalysis a = AnalyseScores(c.log.empty() ? ModelLog(c.frames) : c.log);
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
                 "mixed: frames 0-29 progressive; frames 30-58 interlaced, top field first", "30-58"},
        // 2:3:3:2 weaves AA BB BC CC DD: one frame of five mixes two film frames.
        ClipCase{"2:3:3:2 top first", PulldownFrames(31, true, {2, 3, 3, 2}, 0, 3),
                 "telecined (2:3:3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2)",
                 "2, 7, 12, 17, 22, 27"},
        ClipCase{"2:3:3:2 bottom first, four fields cut", PulldownFrames(31, false, {2, 3, 3, 2}, 4, 3),
                 "telecined (2:3:3:2 pulldown), bottom field first, phase 0 (combed frames n mod 5 = 0)",
                 "0, 5, 10, 15, 20, 25"},
        // Euro pulldown: eleven film frames of two fields and one of three, 25
        // frames from 24; frames 12 to 23 of each cycle mix two film frames.
        ClipCase{"Euro top first", PulldownFrames(81, true, kEuro, 0, 2),
                 "telecined (Euro pulldown, 24 to 25), top field first, phase 12 (combed frames n mod 25 = 12-23)",
                 "12-23, 37-48, 62-73"},
        ClipCase{"Euro bottom first, cut 30 fields in", PulldownFrames(81, false, kEuro, 30, 2),
                 "telecined (Euro pulldown, 24 to 25), bottom field first, phase 22 (combed frames n mod 25 = "
                 "22-24,0-8)",
                 "0-8, 22-33, 47-58, 72-79"},
        // 2:2 with one field cut: each frame's second field and the next
        // frame's first are one film frame. The stream's first field a
        // bottom one cut, its top field leads: top first.
        ClipCase{"shifted 2:2, top first", PulldownFrames(41, false, {2}, 1, 2),
                 "telecined (2:2 pulldown, fields shifted by one), top field first (every frame mixes two film "
                 "frames)",
                 "0-39"},
        ClipCase{"shifted 2:2, bottom first", PulldownFrames(41, true, {2}, 1, 2),
                 "telecined (2:2 pulldown, fields shifted by one), bottom field first (every frame mixes two film "
                 "frames)",
                 "0-39"},
        // Heavy grain: every score near the grain's level, the motion in what
        // little lies above it.
        ClipCase{"grainy interlaced", {}, "interlaced, bottom field first", "0-58", Grainy(ModelLog(InterlacedFrames(60, false)), 4000)},
        ClipCase{"grainy shifted 2:2", {}, "telecined (2:2 pulldown, fields shifted by one), top field first (every "
                 "frame mixes two film frames)", "0-38", Grainy(ModelLog(PulldownFrames(40, false, {2}, 1, 2)), 4000)},
        ClipCase{"grainy progressive", {}, "progressive", "none", Grainy(ModelLog(ProgressiveFrames(40)), 4000)},
        ClipCase{"grainy still", {}, "still (too little motion to tell)", "none", Grainy(ModelLog(StillFrames(40)), 4000)}),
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

TEST(ClipVerdict, ASceneOfFiveFramesBetweenCutsIsARangeFewerAreNot) {
  // Between two cuts after the telecine, five frames of another phase are
  // read with their own; four, however clearly they show it, are read with
  // the phase before them (the cut still ends that range, where a film frame
  // goes on across it).
  for (int n : {4, 5}) {
    std::vector<ModelFrame> frames = Join(TelecinedFrames(23, true), TelecinedFrames(n, true, 2));
    frames = Join(frames, TelecinedFrames(30, true, 4));
    std::vector<FrameScores> log = ModelLog(frames);
    CutAfter(log, 22);
    CutAfter(log, 22 + static_cast<size_t>(n));
    const ClipAnalysis a = AnalyseScores(log);
    ASSERT_EQ(a.segments.size(), 3u) << ClipVerdict(a);
    EXPECT_EQ(a.segments[1].first, 23u);
    EXPECT_EQ(a.segments[1].phase, n == 4 ? 2 : 3) << ClipVerdict(a);
  }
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

TEST(ClipVerdict, NoiseIsTakenWhereItIsCleanInterlacedThenGrainy) {
  // One clip, its second half under heavy grain: judged against the noise of
  // its own half, every frame reads interlaced.
  std::vector<FrameScores> log = ModelLog(InterlacedFrames(61, true));
  const std::vector<FrameScores> grainy = Grainy(ModelLog(InterlacedFrames(61, true), 60), 4000);
  log.insert(log.end(), grainy.begin(), grainy.end());
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(ClipVerdict(a), "interlaced, top field first");
  EXPECT_EQ(CombedRanges(a), "0-119");
}

TEST(ClipVerdict, TheLastFrameOfADeinterlacedClipIsNotCombed) {
  // Progressive frames (a field-rate deinterlace), the last one's next frame
  // smoother: a field of it fits frame n better than frame n's own, but frame
  // n's weave stays at the clean level.
  std::vector<FrameScores> log = ModelLog(ProgressiveFrames(40));
  FrameScores& last = log.back();
  last.score[kNtCb] = last.score[kCtCb] * 2 / 3;
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(ClipVerdict(a), "progressive");
  EXPECT_EQ(CombedRanges(a), "none");
  // A frame whose own weave stands above the clean level still combs.
  log[20].score[kCtCb] = 2000;
  EXPECT_EQ(CombedRanges(AnalyseScores(log)), "20");
}

TEST(ClipVerdict, FineDetailMovingIsProgressiveNotStill) {
  // testsrc at 320x240: every weave about the same, the two cross weaves a
  // fifth above the frame's own, frame after frame.
  std::vector<FrameScores> log;
  for (uint32_t n = 0; n < 120; ++n) {
    FrameScores f;
    f.frame = n;
    const uint32_t j = n * 7 % 13;
    f.score = {651 + j, 767 + j, 788 - j, 1192, 1316 + j, 1313, 774 + j, 769, 769 + j, 774};
    log.push_back(f);
  }
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(ClipVerdict(a), "progressive");
  EXPECT_EQ(CombedRanges(a), "none");
}

TEST(ClipVerdict, WithinInterlacedVideoAFrameMuchCleanerThanItsLinkStillCombs) {
  // Real interlaced video has moments when a frame's own fields are far more
  // alike than the next frame's first one (720x480 testsrc2, bottom first:
  // 479 against 808): not interlaced by itself, but interlaced in its range.
  std::vector<FrameScores> log = ModelLog(InterlacedFrames(40, false));
  // Above the floor (half the clean level, 350), its own weave 140 against
  // the link's 350 or more: over twice as good, under three times.
  FrameScores& quiet = log[17];
  quiet.score[kCtCb] = 490;
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_FALSE(a.frames[17].interlaced);
  EXPECT_EQ(ClipVerdict(a), "interlaced, bottom field first");
  EXPECT_EQ(CombedRanges(a), "0-38");
}

// --- readings from the frames that show something ----------------------------
// 3:2 as ffmpeg's telecine lays it out from its first frame: combed at 2, 3.
const std::vector<int> k32 = {2, 3};

std::string Telecined32(const char* order, int phase) {
  return std::string("telecined (3:2 pulldown), ") + order + ", phase " + std::to_string(phase) +
         " (combed frames n mod 5 = " + std::to_string(phase) + "," + std::to_string((phase + 1) % 5) + ")";
}

struct HeldCase {
  const char* what;
  bool top_first;
  int skip_fields;
  std::vector<int> holds;
  int phase;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.what; }

class HeldDrawings : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldDrawings, ReadAsTheirTelecineAndCombOnlyWhereTheDrawingChanges) {
  // A frame whose fields hold one drawing is neither for nor against a
  // phase: the phase comes from the frames where the drawing changes.
  const HeldCase& c = GetParam();
  const std::vector<ModelFrame> frames = HeldPulldownFrames(91, c.top_first, k32, c.skip_fields, 5, c.holds);
  const ClipAnalysis a = AnalyseScores(ModelLog(frames));
  ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
  const Segment& s = a.segments[0];
  EXPECT_EQ(s.kind, ContentKind::kTelecined) << c.what;
  EXPECT_EQ(s.cadence, Cadence::k32) << c.what;
  EXPECT_EQ(s.order, c.top_first ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst) << c.what;
  // On twos every drawing spans five fields from the first: two phases of
  // 3:2 lay the same drawings over the same fields (and pick the same
  // pictures), and either is right.
  if (c.phase >= 0) {
    EXPECT_EQ(s.phase, c.phase) << c.what;
  }
  for (const FrameVerdict& v : a.frames) {
    const ModelFrame& f = frames[v.frame];
    EXPECT_EQ(v.combed, f.top.picture != f.bottom.picture) << c.what << ", frame " << v.frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Animation, HeldDrawings,
    testing::Values(HeldCase{"on twos, top first", true, 0, {2}, -1},
                    HeldCase{"on threes, bottom first", false, 0, {3}, 2},
                    HeldCase{"a mix of holds, top first, two fields cut", true, 2, {2, 2, 3, 1, 2, 3}, 1},
                    HeldCase{"threes and twos, bottom first, six fields cut", false, 6, {3, 2}, 4}),
    [](const testing::TestParamInfo<HeldCase>& info) { return "case" + std::to_string(info.index); });

TEST(ClipVerdict, AFilmCutAfterTheTelecineChangesPhaseAtTheCut) {
  // Two scenes telecined apart and cut after the telecine, at frames 23 and
  // 31: each a range of its own, from the cut to the next, with its phase.
  std::vector<ModelFrame> frames = Join(TelecinedFrames(23, true), TelecinedFrames(8, true, 2));
  frames = Join(frames, TelecinedFrames(30, true, 4));
  std::vector<FrameScores> log = ModelLog(frames);
  CutAfter(log, 22);
  CutAfter(log, 30);
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 3u) << ClipVerdict(a);
  EXPECT_EQ(RangeText(a.segments[0]), "frames 0-22 " + Telecined32("top field first", 2));
  // The eight frames between the cuts, two cut from their telecine: their
  // combed frames at 0, 1 of their own cycle, frames 23 and 24.
  EXPECT_EQ(RangeText(a.segments[1]), "frames 23-30 " + Telecined32("top field first", 3));
  EXPECT_EQ(RangeText(a.segments[2]), "frames 31-59 " + Telecined32("top field first", 4));
}

TEST(ClipVerdict, ACutThatKeepsTheCadenceEndsTheRangeWhereAFilmFrameGoesOnAcrossIt) {
  // The phase goes on across the cut, but the cut falls between the two
  // mixed frames: the first one's last field and the next frame's first
  // are two scenes' fields, which a field selection across the cut would
  // weave together.
  std::vector<FrameScores> log = ModelLog(Join(TelecinedFrames(23, false), TelecinedFrames(30, false, 3)));
  CutAfter(log, 22);  // frame 22: n mod 5 = 2, the first mixed frame
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 2u) << ClipVerdict(a);
  EXPECT_EQ(RangeText(a.segments[0]), "frames 0-22 " + Telecined32("bottom field first", 2));
  EXPECT_EQ(RangeText(a.segments[1]), "frames 23-51 " + Telecined32("bottom field first", 2));
  // A cut between whole film frames (after frame 19, n mod 5 = 4) cuts
  // none: one range.
  std::vector<FrameScores> whole = ModelLog(Join(TelecinedFrames(20, false), TelecinedFrames(30, false)));
  CutAfter(whole, 19);
  EXPECT_EQ(ClipVerdict(AnalyseScores(whole)), Telecined32("bottom field first", 2));
}

// Every score of a scene times `factor`: a picture of more detail, which
// raises every weave alike.
void MoreDetail(std::vector<FrameScores>& log, size_t first, size_t last, uint32_t factor) {
  for (size_t n = first; n < last; ++n) {
    for (uint32_t& s : log[n].score) s *= factor;
  }
}

TEST(ClipVerdict, AScenesFramesAreJudgedByTheNoiseOfTheirOwnScene) {
  // A plain scene of twelve frames between two scenes of five times its
  // detail, cut after the telecine: its frames that mix two film frames
  // weave far worse than its clean frames, though below the other scenes'
  // clean level.
  std::vector<ModelFrame> frames = Join(TelecinedFrames(30, true), TelecinedFrames(12, true, 1));
  frames = Join(frames, TelecinedFrames(30, true, 3));
  std::vector<FrameScores> log = ModelLog(frames);
  MoreDetail(log, 0, 30, 5);
  MoreDetail(log, 42, log.size(), 5);
  CutAfter(log, 29);
  CutAfter(log, 41);
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 3u) << ClipVerdict(a);
  EXPECT_EQ(RangeText(a.segments[1]), "frames 30-41 " + Telecined32("top field first", 1));
  // (The frame before the second cut is woven with the next scene.)
  for (uint32_t n = 30; n < 41; ++n) {
    const ModelFrame& f = frames[n];
    EXPECT_EQ(a.frames[n].combed, f.top.picture != f.bottom.picture) << "frame " << n;
  }
}

TEST(ClipVerdict, ThroughAnEncoderAPictureHeldOnFilmKeepsTheCadence) {
  // A drawing held for forty film frames in telecined film, then through a
  // lossy encoder: no field comes again bit for bit, the held one's neither,
  // and the held stretch shows nothing for or against film.
  const std::vector<int> holds = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 40, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const std::vector<FrameScores> log = Grainy(ModelLog(HeldPulldownFrames(91, true, {2, 3}, 0, 5, holds)), 300);
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
  EXPECT_EQ(a.segments[0].kind, ContentKind::kTelecined) << ClipVerdict(a);
}

TEST(ClipVerdict, DetailAtTheLineRateKeepsTheCadence) {
  // A small picture of one-line cells: two fields of one film frame woven
  // in place comb more than fields of two film frames a little apart, so
  // whole frames weave worse by themselves than with either link, the two
  // links alike. That says nothing of two pictures in one frame; the
  // cadence, its order and its phase show in the frames that mix.
  struct Case {
    const char* what;
    std::vector<ModelFrame> frames;
    Cadence cadence;
    bool top_first;
    int phase;
  };
  const std::vector<Case> cases = {
      {"Euro top first", PulldownFrames(81, true, kEuro, 0, 2), Cadence::kEuro, true, 12},
      {"Euro bottom first, cut 30 fields in", PulldownFrames(81, false, kEuro, 30, 2), Cadence::kEuro, false, 22},
  };
  for (const Case& c : cases) {
    const ClipAnalysis a = AnalyseScores(ModelLog(c.frames, 0, 1000));
    ASSERT_EQ(a.segments.size(), 1u) << c.what << ": " << ClipVerdict(a);
    const Segment& s = a.segments[0];
    EXPECT_EQ(s.kind, ContentKind::kTelecined) << c.what << ": " << ClipVerdict(a);
    EXPECT_EQ(s.cadence, c.cadence) << c.what << ": " << ClipVerdict(a);
    EXPECT_EQ(s.order, c.top_first ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst)
        << c.what << ": " << ClipVerdict(a);
    EXPECT_EQ(s.phase, c.phase) << c.what << ": " << ClipVerdict(a);
  }
}

TEST(ClipVerdict, FieldsRepeatedBitForBitPlaceTheCadence) {
  // 2:3:3:2, bottom field first, of one-line cells at 352x288, lossless:
  // one cycle of measured frames (AA AA AB BB CC, the first two frames'
  // first fields repeated bit for bit), the cycle again and again with the
  // picture a little brighter each time. Every whole frame weaves worse by
  // itself than with a link; the one repeating its first field, woven with
  // the next frame's other field, weaves better still, as if it mixed two
  // film frames top first. The copies sit only where 2:3:3:2 bottom first
  // puts its repeated fields.
  const std::array<std::array<uint32_t, kColumns>, 5> cycle = {{
      {2830, 2830, 1352, 2621, 1476, 2621, 1838, 0, 0, 1836},
      {1352, 2674, 1352, 1476, 1476, 2476, 0, 1837, 1839, 0},
      {2674, 1298, 1299, 2476, 1442, 1439, 2055, 2056, 2056, 2055},
      {2801, 1394, 1393, 2601, 1517, 1521, 1960, 1963, 1956, 1959},
      {2652, 1353, 1352, 2475, 1502, 1508, 2004, 2014, 2003, 2006},
  }};
  std::vector<FrameScores> log;
  for (uint32_t n = 0; n < 60; ++n) {
    FrameScores f;
    f.frame = n;
    f.score = cycle[n % 5];
    for (uint32_t& x : f.score) x += n / 5;
    log.push_back(f);
  }
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(ClipVerdict(a), "telecined (2:3:3:2 pulldown), bottom field first, phase 1 (combed frames n mod 5 = 1)");
}

TEST(ClipVerdict, GrainOverAStillOnVideoBeforeFilmIsAStillRangeOfItsOwn) {
  // A still picture on video, new grain in every frame, then telecined
  // film: the still is not taken apart field by field as film.
  std::vector<FrameScores> still = Grainy(ModelLog(StillFrames(41)), 1500);
  std::vector<FrameScores> film = Grainy(ModelLog(TelecinedFrames(41, true), 40), 1500, GrainOf::kFilmFrames);
  still.pop_back();
  still.insert(still.end(), film.begin(), film.end());
  const ClipAnalysis a = AnalyseScores(still);
  ASSERT_EQ(a.segments.size(), 2u) << ClipVerdict(a);
  EXPECT_NE(a.segments[0].kind, ContentKind::kTelecined) << ClipVerdict(a);
  EXPECT_EQ(a.segments[1].kind, ContentKind::kTelecined);
  EXPECT_GE(a.segments[1].first, 39u);
  EXPECT_LE(a.segments[1].first, 42u);
}

TEST(ClipVerdict, AFadeAtTheVideoRateOverFilmKeepsItsCadence) {
  // The last 25 frames fade out frame by frame after the telecine: every
  // link to the next frame gains the step in brightness, the repeated
  // fields' too.
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(81, true));
  Faded(log, 55, log.size(), 900);
  EXPECT_EQ(ClipVerdict(AnalyseScores(log)), Telecined32("top field first", 2));
}

TEST(ClipVerdict, AFadeInFromBlackOverFilmIsFilmFromTheFirstFrame) {
  // The picture grows out of black frame by frame after the telecine: its
  // mixed frames weave as well as whole ones beside the step in brightness,
  // and a repeated field comes again only a little closer than the other
  // pair of fields a frame apart. Read as video, the fade would keep its
  // repeated fields.
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(81, true));
  FadedIn(log, 60, 600);
  EXPECT_EQ(ClipVerdict(AnalyseScores(log)), Telecined32("top field first", 2));
}

TEST(ClipVerdict, AnAnimatedSceneOnTwosCutIntoFilmKeepsTheFilmsCadence) {
  // Edited after the telecine: 3:2 film, a scene of drawings held for two
  // film frames each (grain new in every film frame), then film again.
  // Five fields a drawing make the short scene fit 2:3:3:2 as well as 3:2;
  // the programme's telecine made 3:2.
  std::vector<ModelFrame> frames = TelecinedFrames(40, true);
  std::vector<ModelFrame> held = HeldPulldownFrames(17, true, {2, 3}, 4, 5, {2});
  const std::vector<ModelFrame> film = PulldownFrames(17, true, {2, 3}, 4, 5);
  for (size_t n = 0; n < held.size(); ++n) {
    held[n].top.picture = film[n].top.picture + 1000;
    held[n].bottom.picture = film[n].bottom.picture + 1000;
  }
  std::vector<ModelFrame> after = TelecinedFrames(30, true, 3);
  for (ModelFrame& f : after) f.top.picture += 2000, f.bottom.picture += 2000;
  frames.insert(frames.end(), held.begin(), held.end());
  frames.insert(frames.end(), after.begin(), after.end());
  std::vector<FrameScores> log = ModelLog(frames);
  CutAfter(log, 39);
  CutAfter(log, 56);
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 3u) << ClipVerdict(a);
  EXPECT_EQ(RangeText(a.segments[1]), "frames 40-56 " + Telecined32("top field first", 0));
}

TEST(ClipVerdict, AFaintSceneCutIntoFilmKeepsTheFilmsFieldOrder) {
  // Edited after the telecine, top field first: the middle scene shows its
  // order only faintly, its weaves nearly halfway between what either
  // order's 3:2 makes, a little nearer the other order's.
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(40, true));
  log.pop_back();
  const std::vector<FrameScores> bottom = ModelLog(TelecinedFrames(26, false, 1));
  const std::vector<FrameScores> top = ModelLog(TelecinedFrames(26, true, 1));
  for (size_t n = 0; n < bottom.size(); ++n) {
    FrameScores f;
    for (size_t c = 0; c < f.score.size(); ++c) f.score[c] = (bottom[n].score[c] * 57 + top[n].score[c] * 43) / 100;
    log.push_back(f);
  }
  const std::vector<FrameScores> after = ModelLog(TelecinedFrames(40, true, 3));
  log.insert(log.end(), after.begin(), after.end());
  for (size_t n = 0; n < log.size(); ++n) log[n].frame = static_cast<uint32_t>(n);
  CutAfter(log, 38);
  CutAfter(log, 38 + bottom.size());
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 3u) << ClipVerdict(a);
  EXPECT_EQ(a.segments[1].kind, ContentKind::kTelecined);
  EXPECT_EQ(a.segments[1].order, FieldOrder::kTopFirst) << ClipVerdict(a);
}

TEST(ClipVerdict, HeavyGrainOverAStillPictureOnFilmIsFilmByItsRepeatedFields) {
  // Euro pulldown of a still picture under heavy grain, new in every film
  // frame: every weave the grain's, none alike bit for bit, but the two
  // fields that pulldown shows again in every 25 frames, with their grain.
  std::vector<FrameScores> log;
  for (uint32_t n = 0; n < 100; ++n) {
    FrameScores f;
    f.frame = n;
    for (size_t c = 0; c < f.score.size(); ++c) f.score[c] = 3170 + (n * 2654435761u + c * 40503u) % 41 + c;
    auto& s = f.score;
    if (n % 25 == 11) s[kCtNb] = s[kCtCb], s[kNbCt] = s[kCbCt], s[kCbNb] = s[kNbCb] = 645;
    if (n % 25 == 23) s[kNtCb] = s[kCtCb], s[kCbNt] = s[kCbCt], s[kCtNt] = s[kNtCt] = 644;
    log.push_back(f);
  }
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
  EXPECT_EQ(a.segments[0].kind, ContentKind::kTelecined) << ClipVerdict(a);
  EXPECT_EQ(a.segments[0].cadence, Cadence::kEuro) << ClipVerdict(a);
}

TEST(ClipVerdict, ABobsLastFrameOverADetailedStillIsNotCombed) {
  // Each frame of a bob over a detailed still picture weaves well above the
  // clean level, which the pairs of fields a frame apart set; its links
  // alike. The last frame's next one is much its copy: one link far below
  // its own weave, which is still its neighbours'.
  std::vector<FrameScores> log;
  for (uint32_t n = 0; n < 120; ++n) {
    FrameScores f;
    f.frame = n;
    // Grain: no two weaves alike bit for bit.
    const uint32_t j = n * 7 % 13, k = n * 5 % 11;
    f.score = {4520 + j, 4560 + 2 * k, 4555 + j + k, 4526 + k, 4551 + 3 * j, 4548 + 2 * j + k,
               1164 + j, 1160 + k, 1166 + 2 * k, 1161 + j + k};
    // Now and then the next frame the same picture bit for bit (a frame
    // the encoder skipped).
    if (n % 20 == 10) f.score[kCtNb] = f.score[kNtCb] = f.score[kCtCb];
    log.push_back(f);
  }
  log.back().score[kCtNb] = 195;
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
  EXPECT_NE(a.segments[0].kind, ContentKind::kTelecined) << ClipVerdict(a);
  for (const FrameVerdict& v : a.frames) EXPECT_FALSE(v.combed) << "frame " << v.frame;
}

TEST(ClipVerdict, BobbedVideoIsNoCadenceThoughItsPairsOfFieldsDifferInTurns) {
  // Each frame made from one field, the other's lines made up, in turns:
  // the pair of fields a frame apart that pairs a made-up field with a real
  // one scores more, the top pair in one frame, the bottom in the next.
  // Pulldown never shows a field again in three frames running.
  std::vector<FrameScores> log = ModelLog(ProgressiveFrames(61));
  for (FrameScores& f : log) {
    const bool bottom = f.frame % 2;
    f.score[bottom ? kCbNb : kCtNt] += 300;
    f.score[bottom ? kNbCb : kNtCt] += 300;
  }
  EXPECT_EQ(ClipVerdict(AnalyseScores(log)), "progressive");
}

TEST(ClipVerdict, ASmallThingMovingInInterlacedVideoIsSeenInTheBlocks) {
  // The frame's totals a still picture's (a small thing moves in a few
  // blocks only); the blocks that hold it weave as interlaced video does.
  const std::vector<FrameScores> still = ModelLog(StillFrames(41));
  const std::vector<FrameScores> moving = ModelLog(InterlacedFrames(41, false));
  std::vector<FrameBlocks> blocks;
  for (size_t n = 0; n < still.size(); ++n) {
    FrameBlocks b;
    b.frame = still[n].frame;
    for (uint16_t k = 0; k < 2; ++k) {
      BlockScores block;
      block.column = static_cast<uint16_t>(10 + k), block.row = 7;
      for (size_t c = 0; c < block.score.size(); ++c) block.score[c] = moving[n].score[c] * 10;
      b.blocks.push_back(block);
    }
    blocks.push_back(b);
  }
  EXPECT_EQ(ClipVerdict(AnalyseScores(still)), "still (too little motion to tell)");
  AnalysisOptions options;
  options.blocks = &blocks;
  const ClipAnalysis a = AnalyseScores(still, options);
  EXPECT_EQ(ClipVerdict(a), "interlaced, bottom field first");
  EXPECT_EQ(CombedRanges(a), "0-39");
}

TEST(ClipVerdict, HeavyGrainOverFilmShiftedByAFieldKeepsItsCadence) {
  // 2:2 shifted by one field at 352x288 under heavy grain (noise 18): its
  // frames mix two film frames only a little, its own weave a short way
  // from the link that fits towards the other, not at the link's (the
  // held drawing's, or interlaced video's).
  const ClipAnalysis a = AnalyseScores(ReadScoreLog(std::string(REPORT_FIXTURES) + "/shifted-22-heavy-grain-352x288.log"));
  EXPECT_EQ(ClipVerdict(a), "telecined (2:2 pulldown, fields shifted by one), top field first (every frame mixes two "
                            "film frames)");
}

TEST(ClipVerdict, WithinPulldownAFrameThatMixesFilmFramesALittleCombs) {
  // A slow move: the frames 3:2 mixes weave only a little worse than their
  // link, their own weave a fifth of the way towards the other link; they
  // comb all the same. At the link's own level (a held drawing) they do not.
  for (int fifths : {1, 0}) {
    std::vector<FrameScores> log = ModelLog(TelecinedFrames(41, true));
    for (FrameScores& f : log) {
      if (f.frame % 5 != 2 && f.frame % 5 != 3) continue;
      const uint32_t link = f.score[kNtCb], other = link + 100;
      f.score[kCtNb] = other;
      f.score[kCtCb] = link + (other - link) * static_cast<uint32_t>(fifths) / 5;
    }
    const ClipAnalysis a = AnalyseScores(log);
    ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
    EXPECT_EQ(a.segments[0].kind, ContentKind::kTelecined);
    EXPECT_EQ(CombedRanges(a), fifths ? "2-3, 7-8, 12-13, 17-18, 22-23, 27-28, 32-33, 37-38" : "none") << fifths;
  }
}

TEST(ClipVerdict, DetailAtTheLineRateCombsOnlyWhereTheCadenceMixesTwoPictures) {
  // 3:2, top field first, of a small picture of one-line cells moving a
  // little (a cycle from each of two real logs of haldclutsrc at 352x288):
  // a whole frame's own fields woven in place comb more than either link,
  // the two alike; a frame that mixes two film frames weaves clearly better
  // than the whole frames around it, and than the link that joins the
  // second film frame's fields. It combs; the whole frames do not.
  using Cycle = std::array<std::array<uint32_t, kColumns>, 5>;
  std::vector<Cycle> cycles = {
      {{{4157, 3517, 3530, 3957, 3578, 3584, 3549, 3556, 3547, 3551},
        {4115, 3526, 3540, 3934, 3589, 3579, 3522, 3545, 3512, 3520},
        {4132, 3546, 4132, 3964, 3964, 3602, 610, 3552, 3546, 610},
        {3546, 4193, 4160, 3602, 4003, 4196, 3539, 3542, 3527, 3549},
        {3568, 3568, 4130, 3652, 3987, 3652, 3529, 654, 654, 3530}}},
      {{{3860, 3121, 3131, 3641, 3209, 3210, 3172, 3180, 3160, 3169},
        {3864, 3155, 3161, 3668, 3231, 3244, 3143, 3154, 3137, 3152},
        {3860, 3160, 3860, 3677, 3677, 3257, 461, 3182, 3159, 461},
        {3290, 3862, 3993, 3348, 3758, 3876, 3192, 3148, 3153, 3192},
        {3164, 3164, 3860, 3249, 3641, 3249, 3155, 431, 431, 3153}}},
  };
  // The same with finer cells: the whole frames' own weaves far above their
  // links (as in the first frames of such clips), which says nothing more
  // of two pictures.
  cycles.push_back(cycles[1]);
  cycles[2][0][kCtCb] = cycles[2][1][kCtCb] = 4200;
  for (size_t c = 0; c < cycles.size(); ++c) {
    std::vector<FrameScores> log;
    for (uint32_t n = 0; n < 61; ++n) {
      FrameScores f;
      f.frame = n;
      f.score = cycles[c][n % 5];
      for (uint32_t& s : f.score) s += n * 7 % 13;  // grain, alike in the repeated field's weaves
      log.push_back(f);
    }
    // A frame that breaks the pattern, its own weave far above the whole
    // frames' (two pictures of one-line cells woven together), combs.
    const uint32_t spike = 30;
    log[spike].score[kCtCb] = log[spike].score[kCtCb] * 8 / 5;
    const ClipAnalysis a = AnalyseScores(log);
    EXPECT_EQ(ClipVerdict(a), "telecined (3:2 pulldown), top field first, phase 3 (combed frames n mod 5 = 3,4)")
        << "cycle " << c;
    for (uint32_t n = 0; n + 1 < a.frames.size(); ++n) {
      EXPECT_EQ(a.frames[n].combed, n % 5 == 3 || n % 5 == 4 || n == spike) << "cycle " << c << ", frame " << n;
    }
  }
}

TEST(ClipVerdict, InAFadeAFrameThatMixesTwoFilmFramesCombsThoughItsLinksRise) {
  // A fade out at the video rate over the second half of telecined film:
  // every weave across two frames rises with the change in brightness,
  // above what a frame that mixes two film frames weaves by itself; it
  // still weaves far worse than the whole frames around it, each one
  // picture, and combs. A drawing held weaves as they do.
  // (Euro pulldown mixes twelve frames in a row: the middle ones lie seven
  // frames from the nearest whole one.)
  struct Case {
    const char* what;
    std::vector<ModelFrame> frames;
  };
  const std::vector<Case> cases = {
      {"3:2, top first", TelecinedFrames(100, true)},
      {"3:2, bottom first, cut", TelecinedFrames(100, false, 2)},
      {"a drawing held now and then", HeldPulldownFrames(100, true, {2, 3}, 0, 5, {1, 1, 1, 3})},
      {"Euro, top first", PulldownFrames(200, true, kEuro, 0, 2)},
      {"Euro, bottom first", PulldownFrames(200, false, kEuro, 0, 2)},
  };
  // Faded from the first frame, the cadence is read with low confidence:
  // the frames that show it comb all the same.
  for (const bool whole_clip : {false, true}) {
    for (const Case& c : cases) {
      std::vector<FrameScores> log = ModelLog(c.frames);
      Faded(log, whole_clip ? 0 : log.size() / 2, log.size(), 2000);
      const ClipAnalysis a = AnalyseScores(log);
      ASSERT_EQ(a.segments.size(), 1u) << c.what << ": " << ClipVerdict(a);
      ASSERT_EQ(a.segments[0].kind, ContentKind::kTelecined) << c.what;
      for (const FrameVerdict& v : a.frames) {
        const ModelFrame& f = c.frames[v.frame];
        EXPECT_EQ(v.combed, f.top.picture != f.bottom.picture) << c.what << (whole_clip ? ", whole clip" : "")
                                                               << ", frame " << v.frame;
      }
    }
  }
}

// Heavy grain over telecined film, new in every film frame: it comes again
// with a repeated field, whose weave with itself a line apart shows no
// grain (as in real logs), while every other weave is mostly the grain's.
std::vector<FrameScores> FilmGrain(const std::vector<ModelFrame>& frames, uint32_t grain) {
  const std::vector<FrameScores> clean = ModelLog(frames);
  std::vector<FrameScores> log = Grainy(clean, grain, GrainOf::kFilmFrames);
  for (size_t n = 0; n < log.size(); ++n) {
    const ModelField* f[4] = {&frames[n].top, &frames[n].bottom, &frames[n + 1].top, &frames[n + 1].bottom};
    for (size_t c = 0; c < kColumns; ++c) {
      const ModelField &even = *f[kWovenFields[c][0]], &odd = *f[kWovenFields[c][1]];
      if (even.picture == odd.picture && even.top == odd.top) log[n].score[c] = clean[n].score[c];
    }
  }
  return log;
}

struct FilmGrainCase {
  const char* what;
  std::vector<ModelFrame> frames;
  uint32_t grain;
};
void PrintTo(const FilmGrainCase& c, std::ostream* os) { *os << c.what; }

class UnderFilmGrain : public testing::TestWithParam<FilmGrainCase> {};

TEST_P(UnderFilmGrain, AFrameCombsWhereTheCadenceMixesTwoPicturesHoweverLittle) {
  // Under grain twenty times the motion a frame that mixes two film frames
  // weaves only a little worse than the link that joins the second one's
  // fields, far from a quarter worse; where the range's cadence is clear
  // it combs. A drawing held weaves as its link does, its grain aside.
  const FilmGrainCase& c = GetParam();
  const ClipAnalysis a = AnalyseScores(FilmGrain(c.frames, c.grain));
  ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
  ASSERT_EQ(a.segments[0].kind, ContentKind::kTelecined) << c.what;
  ASSERT_GE(a.segments[0].confidence, kHighConfidence) << c.what;
  for (const FrameVerdict& v : a.frames) {
    const ModelFrame& f = c.frames[v.frame];
    EXPECT_EQ(v.combed, f.top.picture != f.bottom.picture) << c.what << ", frame " << v.frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grain, UnderFilmGrain,
    testing::Values(FilmGrainCase{"3:2, top first", TelecinedFrames(100, true), 4000},
                    FilmGrainCase{"3:2, bottom first, cut", TelecinedFrames(100, false, 3), 3000},
                    FilmGrainCase{"a drawing held now and then, bottom first",
                                  HeldPulldownFrames(100, false, {2, 3}, 0, 5, {1, 1, 1, 3}), 1000},
                    FilmGrainCase{"a drawing held now and then, top first",
                                  HeldPulldownFrames(100, true, {2, 3}, 0, 5, {1, 1, 1, 3}), 1000}),
    [](const testing::TestParamInfo<FilmGrainCase>& info) { return "case" + std::to_string(info.index); });

TEST(ClipVerdict, UnderFilmGrainAMixedFrameWhoseFieldGoesOnAsTheCadenceSaysCombs) {
  // Drawings held now and then under heavy film grain: the cadence is read
  // with medium confidence only. A frame that mixes two film frames and
  // whose second field comes again in the next frame bit for bit, where the
  // cadence puts it, combs however little its own weave stands above its
  // link; a held drawing's does not.
  for (bool top_first : {true, false}) {
    const std::vector<ModelFrame> frames = HeldPulldownFrames(100, top_first, {2, 3}, 0, 5, {1, 1, 1, 3});
    const ClipAnalysis a = AnalyseScores(FilmGrain(frames, 3000));
    ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
    ASSERT_EQ(a.segments[0].kind, ContentKind::kTelecined);
    ASSERT_GE(a.segments[0].confidence, kMediumConfidence);
    ASSERT_LT(a.segments[0].confidence, kHighConfidence);
    for (const FrameVerdict& v : a.frames) {
      const ModelFrame &f = frames[v.frame], &next = frames[v.frame + 1];
      const bool two = f.top.picture != f.bottom.picture;
      const ModelField& second = top_first ? f.bottom : f.top;
      const ModelField& again = top_first ? next.bottom : next.top;
      if (two && second.picture == again.picture) {
        EXPECT_TRUE(v.combed) << top_first << ", frame " << v.frame;
      }
      if (!two) {
        EXPECT_FALSE(v.combed) << top_first << ", frame " << v.frame;
      }
    }
  }
}

TEST(JudgeFrame, MismatchedOnlyAboveTheCleanLevel) {
  // The same frame: against a clean level at its own weave, a smoother next
  // frame makes no mismatch; against a lower clean level, it does.
  FrameScores f;
  f.score = {218, 303, 151, 450, 549, 529, 354, 305, 306, 346};
  EXPECT_FALSE(JudgeFrame(f, NoiseLevelOf(220, 510)).mismatched);
  EXPECT_TRUE(JudgeFrame(f, NoiseLevelOf(120, 510)).mismatched);
}

TEST(NoiseLevel, HalfTheCleanLevelAndASixteenthOfItWhenTheScoresSpreadWide) {
  const NoiseLevel n = NoiseLevelOf(1600, 5000);
  EXPECT_EQ(n.clean, 1600u);
  EXPECT_EQ(n.floor, 800u);
  EXPECT_EQ(n.margin, 100u);
  EXPECT_EQ(NoiseLevelOf(0, 0).margin, 4u);
  EXPECT_EQ(NoiseLevelOf(0, 0).floor, 0u);
}

TEST(NoiseLevel, GrainRaisesTheFloorToHalfTheSpreadBelowTheCleanLevel) {
  // Scores from 4000 to 4800: the floor at 3600, the margin an eighth of
  // what lies above it.
  const NoiseLevel n = NoiseLevelOf(4000, 4800);
  EXPECT_EQ(n.floor, 3600u);
  EXPECT_EQ(n.margin, 4000u / 64);
  EXPECT_EQ(NoiseLevelOf(4000, 7200).floor, 2400u);
  EXPECT_EQ(NoiseLevelOf(4000, 8000).floor, 2000u);
  EXPECT_EQ(NoiseLevelOf(4000, 20000).floor, 2000u);
  // No spread at all: everything is grain; the margin a 64th of the level.
  EXPECT_EQ(NoiseLevelOf(6400, 6400).floor, 6400u);
  EXPECT_EQ(NoiseLevelOf(6400, 6400).margin, 100u);
}

TEST(NoiseLevel, ComesFromTheFramesAroundEachFrame) {
  // 60 clean frames, then 60 grainy ones: each half its own level, and one
  // stray frame moves no median.
  std::vector<FrameScores> log = ModelLog(ProgressiveFrames(121));
  for (size_t n = 60; n < log.size(); ++n)
    for (uint32_t& s : log[n].score) s += 3000;
  log[10].score.fill(90000);
  const std::vector<NoiseLevel> levels = LocalNoiseLevels(log);
  ASSERT_EQ(levels.size(), log.size());
  const auto cleanest = [&](size_t n) { return *std::min_element(log[n].score.begin(), log[n].score.end()); };
  EXPECT_LT(levels[0].clean, 400u);
  EXPECT_LT(levels[10].clean, 400u);
  EXPECT_LT(levels[60 - kNoiseRadius - 1].clean, 400u);
  EXPECT_GT(levels[60 + kNoiseRadius].clean, 3000u);
  EXPECT_GT(levels.back().clean, 3000u);
  EXPECT_GE(levels.back().clean + 40, cleanest(119));
}

}  // namespace
