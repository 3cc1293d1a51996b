/*
 * Checks the wording of the text report by running modelled field scores through the analysis and
 * comparing what FormatReport writes, in whole or in part, with literal text. The score log comes
 * out one entry shorter than the modelled clip, so 11 frames give a report on frames 0-9.
 * FormatReport needs both the log and the analysis made from it, and the options add the shell,
 * file names, clock and frame table. The tests of combing counts and joined frame numbers skip the
 * model and fill a ClipAnalysis by hand.
 */
#include "tools/report/report_text.h"

#include <gtest/gtest.h>

#include "tools/report/log_analysis.h"
#include "tools/report/range_combing.h"
#include "weave_model.h"

namespace {

// The expected commands carry POSIX quoting, so the shell is set here and not left to the default
// of ReportOptions.
ReportOptions Posix() {
  ReportOptions o;
  o.shell = Shell::kPosix;
  return o;
}

// Counts newline characters, so a last line without one would not be counted.
size_t Lines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Shared by the tests of a 3:2 clip without an output name, up to and including the blank line
// before the ranges. Double weaving gives ten woven frames for five: even ones are the original
// frames, odd ones join a frame's second field to the next one's first. Offsets 0, 2 and 8 are
// therefore frames 0, 1 and 4, and 5 replaces the combed frames 2 and 3 with one whole picture.
const char kTelecineHead[] =
    "telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3)\n"
    "fix: ffmpeg -i INPUT -vf 'setfield=tff,separatefields,doubleweave,select=eq(mod(n\\,10)\\,0)+"
    "eq(mod(n\\,10)\\,2)+eq(mod(n\\,10)\\,5)+eq(mod(n\\,10)\\,8),settb=AVTB,setpts=N*5/2/FRAME_RATE/TB,"
    "fps=source_fps*2/5' -map 0:v:0 -map '0:a?' -c:a copy OUTPUT\n"
    "     (inverse telecine by field selection with the cadence found, exact: 4 frames of every 5, at 4/5 of "
    "the frame rate)\n"
    "     AviSynth: AssumeTFF().SeparateFields().DoubleWeave().Trim(0, -(2 * FrameCount - 1))"
    ".SelectEvery(10, 0, 2, 5, 8)\n"
    "     VapourSynth:\n"
    "       clip = core.std.SeparateFields(clip, tff=True)\n"
    "       clip = core.std.DoubleWeave(clip, tff=True)[:-1]\n"
    "       clip = core.std.SelectEvery(clip, cycle=10, offsets=[0, 2, 5, 8])\n"
    "       clip = core.std.SetFieldBased(clip, 0)\n\n";

// Whole-text comparison, so spacing and blank lines count too. The combed frames of 0-9 are 2, 3,
// 7 and 8, which gives the 4 of 10 in both summaries.
TEST(ReportText, VerdictFixRangesThenTheCombedFramesSummedUp) {
  const auto log = ModelLog(TelecinedFrames(11, true));
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(FormatReport(log, a, Posix()),
            std::string(kTelecineHead) +
                "ranges (1):\n"
                "  frames 0-9: telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3) (" +
                ConfidenceNote(a, 0) + ")\n"
                "      combed: 4 of 10, all in the pattern\n\n"
                "combed frames (4 of 10): all in their ranges' patterns\n");
}

TEST(ReportText, WithFramesTheLinePerFrameAndEveryCombedFrame) {
  const auto log = ModelLog(TelecinedFrames(11, true));
  ReportOptions options = Posix();
  options.frame_table = true;
  const std::string text = FormatReport(log, AnalyseScores(log), options);
  // rfind from position 0 can match only at the start, so this asks that the text begin with the
  // head.
  EXPECT_EQ(text.rfind(kTelecineHead, 0), 0u) << text;
  // Frame 2 weaves Bt with Cb; Nt (Ct) with Cb is its cleanest pairing.
  char expected[128];
  // The row holds two scores: that of the cleanest pairing and that of the frame as stored (Ct
  // with Cb). They differ here, which is why the frame combs.
  std::snprintf(expected, sizeof expected, "%6u  %-5s (%d)  %8u  %8u  %s\n", 2u, "Nt/Cb", 2, log[2].score[kNtCb],
                log[2].score[kCtCb], "yes");
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // Frame 0 is cleanest as stored, so the same score stands in both columns.
  std::snprintf(expected, sizeof expected, "%6u  %-5s (%d)  %8u  %8u  %s\n", 0u, "Ct/Cb", 0, log[0].score[kCtCb],
                log[0].score[kCtCb], "no");
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("\n\n frame  cleanest      score  in-frame  combs\n"), std::string::npos) << text;
  // With the frame table on, the closing line names the combed frames even though all of them fit
  // the pattern.
  const std::string last = "\n\ncombed frames (4 of 10): 2-3, 7-8\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
  // head, ranges heading and its two lines, blank, table heading, frames, blank, combed
  EXPECT_EQ(Lines(text), Lines(kTelecineHead) + 3u + 1u + 1u + log.size() + 1u + 1u);
}

TEST(ReportText, MixedContentListsItsRangesWithTheirChains) {
  std::vector<ModelFrame> frames = ProgressiveFrames(30);
  std::vector<ModelFrame> second = InterlacedFrames(30, true);
  // Moves the second clip's picture and instant numbers well away from the first's, so that fields
  // on either side of the join do not pass for the same picture.
  for (ModelFrame& f : second) {
    f.top.picture += 1000, f.bottom.picture += 1000;
    f.top.instant += 1000, f.bottom.instant += 1000;
  }
  frames.insert(frames.end(), second.begin(), second.end());
  const auto log = ModelLog(frames);
  ReportOptions options = Posix();
  options.output = "fixed.mkv";
  const ClipAnalysis a = AnalyseScores(log);
  // The cut at frame 30 is written differently in each tool: ffmpeg's end_frame is exclusive,
  // AviSynth's negative second argument to Trim is a frame count and its 0 means to the end, and
  // VapourSynth uses Python slices. All three must put frame 30 in the second range.
  EXPECT_EQ(FormatReport(log, a, options),
            "mixed: frames 0-29 progressive; frames 30-58 interlaced, top field first\n"
            "fix: ffmpeg -i INPUT -filter_complex '[0:v]trim=end_frame=30,setpts=PTS-STARTPTS[r0];"
            "[0:v]trim=start_frame=30,setpts=PTS-STARTPTS,bwdif=mode=send_frame:parity=tff[r1];"
            "[r0][r1]concat=n=2[v]' -map '[v]' -map '0:a?' -c:a copy 'fixed.mkv'\n"
            "     (interlaced ranges deinterlaced at the frame rate, the others left as they are, "
            "joined; not exact where frames are deinterlaced or dropped)\n"
            "     AviSynth:\n"
            "       r0 = Trim(0, -30)\n"
            "       r1 = Trim(30, 0).AssumeTFF().Bob().SelectEven()\n"
            "       r0 ++ r1\n"
            "     VapourSynth:\n"
            "       r0 = clip[0:30]\n"
            "       r1 = clip[30:]\n"
            "       r1 = core.std.SetFieldBased(r1, 2)  # interlaced, top field first: put your deinterlacer "
            "here (std has none), at the frame rate\n"
            "       clip = core.std.Splice([r0, r1])\n\n"
            "ranges (2):\n"
            "  frames 0-29: progressive (" + ConfidenceNote(a, 0) + ")\n"
            "      combed: none; left as it is\n"
            "  frames 30-58: interlaced, top field first (" + ConfidenceNote(a, 1) + ")\n"
            "      combed: 29 of 29, all in the pattern; chain: bwdif=mode=send_frame:parity=tff\n\n"
            "combed frames (29 of 59): all in their ranges' patterns\n");
}

// Where the fix cannot keep the audio, it says so.
TEST(ReportText, AnOutputOfVideoAloneGetsNoAudioAndSaysSo) {
  const auto log = ModelLog(TelecinedFrames(11, true));
  ReportOptions options = Posix();
  // The capitals check that the extension is recognised whatever its case and is repeated in the
  // note as the user typed it.
  options.output = "film.Y4M";
  const std::string text = FormatReport(log, AnalyseScores(log), options);
  // The output name follows the filter directly, so the mapping and audio copy options are gone
  // from the command.
  EXPECT_NE(text.find("fps=source_fps*2/5' 'film.Y4M'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n     (without the audio: .Y4M holds video alone; a .mkv output keeps it)\n     AviSynth:"),
            std::string::npos)
      << text;
  options.output = "film.mkv";
  EXPECT_EQ(FormatReport(log, AnalyseScores(log), options).find("without the audio"), std::string::npos);
}

// The ranges and the frames out of their pattern as times where the clock is
// known: from the rate, or from each frame's own time.
struct Timed {
  // Labels the case in failure messages through PrintTo; the report never sees it.
  const char* what;
  FrameRate rate;
  std::vector<double> times;
  // Expected fragments, spliced into otherwise identical text: the heading line, what follows the
  // frame numbers of the range, and what follows the off-pattern frame 5.
  std::string heading, range, combed;
};
void PrintTo(const Timed& c, std::ostream* os) { *os << c.what; }

class ReportTimes : public testing::TestWithParam<Timed> {};

TEST_P(ReportTimes, RangesAndOffPatternFramesAsTimes) {
  auto log = ModelLog(TelecinedFrames(31, true));
  // Frame 5 has 5 mod 5 = 0, outside the combed positions 2 and 3. The 30 frames hold 12 combed by
  // the pattern, and this one makes 13.
  log[5].score = log[2].score;  // a clean position combed as a mixed one
  ReportOptions options = Posix();
  options.clock.rate = GetParam().rate;
  options.clock.times = GetParam().times;
  const ClipAnalysis a = AnalyseScores(log);
  const std::string text = FormatReport(log, a, options);
  const std::string want = GetParam().heading + "  frames 0-29" + GetParam().range +
                           ": telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3) (" +
                           ConfidenceNote(a, 0) + ")\n"
                           "      combed: 13 of 30, 1 out of the pattern: 5" + GetParam().combed + "\n\n"
                           "combed frames (13 of 30): 1 frame out of their ranges' patterns, listed with the ranges\n";
  // Compares from the ranges heading to the end, leaving out the verdict and fix, which other
  // tests cover.
  EXPECT_EQ(text.substr(text.find("ranges (")), want) << text;
}

std::vector<double> Seconds(std::initializer_list<double> t) { return t; }

// A range ends where its last frame stops showing, not where it starts: 30 frames at 30000/1001
// last 1.001 s, at 25 they last 1.2 s. The frame times therefore hold 31 values for 30 logged
// frames. Tests are named by index because gtest does not allow the spaces of the labels in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ReportTimes,
    testing::Values(
        Timed{"no clock", {}, {}, "ranges (1):\n", "", ""},
        Timed{"NTSC", {30000, 1001}, {}, "ranges (1), at 30000/1001 frames a second:\n",
              ", 00:00:00.000-00:00:01.001", " (00:00:00.167)"},
        Timed{"PAL", {25, 1}, {}, "ranges (1), at 25 frames a second:\n", ", 00:00:00.000-00:00:01.200",
              " (00:00:00.200)"},
        // A time for each frame from 0: the last one's end is the next frame's start.
        Timed{"frame times", {},
              Seconds({0, 0.1, 0.2, 0.3, 0.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8,
                       2.9, 3, 3.1, 3.2, 3.3, 3.4, 3.5, 3.6, 3.7, 3.8, 3.9, 3612.3456}),
              "ranges (1), timed by the clip's own frame times:\n", ", 00:00:00.000-01:00:12.346", " (00:00:01.500)"}),
    [](const testing::TestParamInfo<Timed>& info) { return "case" + std::to_string(info.index); });

// Frames 99-199 missing: no range spans them, the list shows where they are,
// and the fix says what it does with them.
TEST(ReportText, FramesMissingFromTheLogStandBetweenTheRanges) {
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(100, true));
  log.resize(99);
  // The second argument numbers this part from 200, which leaves the gap in the frame numbers that
  // must split the ranges.
  const std::vector<FrameScores> after = ModelLog(TelecinedFrames(100, true), 200);
  log.insert(log.end(), after.begin(), after.end());
  const ClipAnalysis a = AnalyseLog(log);
  ASSERT_EQ(a.segments.size(), 2u);
  EXPECT_EQ(a.segments[0].last, 98u);
  EXPECT_EQ(a.segments[1].first, 200u);
  ReportOptions options = Posix();
  options.clock.rate = {25, 1};
  const std::string text = FormatReport(log, a, options);
  EXPECT_NE(text.find("\n  frames 0-98, 00:00:00.000-00:00:03.960: telecined"), std::string::npos) << text;
  // The gap is timed like a range, from the end of frame 98 (99 / 25 = 3.96 s) to the start of
  // frame 200 (8 s).
  EXPECT_NE(text.find("\n  frames 99-199, 00:00:03.960-00:00:08.000: not in the log\n"
                      "  frames 200-298, 00:00:08.000-00:00:11.960: telecined"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n     (frames 99-199 are not in the log: the command treats them as the range before them)\n"),
            std::string::npos)
      << text;
}

// A feature-length telecine: a page, whatever the length.
TEST(ReportText, TwentyMinutesOfTelecineFitAPage) {
  const auto log = ModelLog(TelecinedFrames(36000, true));
  ReportOptions options = Posix();
  options.input = "/home/user/captures/Movie (2001) DVD.mkv";
  options.output = "/home/user/films/Movie (2001).mkv";
  options.clock.rate = {30000, 1001};
  const std::string text = FormatReport(log, AnalyseScores(log), options);
  // The bounds hold only while the report sums up combed frames by pattern; a line for each of the
  // 35999 logged frames would break them at once.
  EXPECT_LE(Lines(text), 60u) << text;
  EXPECT_LE(text.size(), 6u * 1024) << text;
  EXPECT_NE(text.find("  frames 0-35998, 00:00:00.000-00:20:01.167: telecined"), std::string::npos) << text;
}

TEST(ReportText, TheFramesOutOfTheirPatternAreListedUpToTenSpans) {
  auto log = ModelLog(TelecinedFrames(200, true));
  // Takes frames 15, 25 and so on to 175, all multiples of 5 and so clean in the pattern. Frames
  // 0-198 hold 80 combed by the pattern, and these 17 make 97. None touch, so each is a span of
  // its own: ten are listed and 7 counted.
  for (size_t n = 15; n < 185; n += 10) log[n].score = log[2].score;  // 17 clean positions combed
  const ClipAnalysis a = AnalyseScores(log);
  ASSERT_EQ(a.segments.size(), 1u) << ClipVerdict(a);
  const std::string text = FormatReport(log, a, Posix());
  EXPECT_NE(text.find("combed: 97 of 199, 17 out of the pattern: 15, 25, 35, 45, 55, 65, 75, 85, 95, 105, and 7 more "
                      "(--frames lists every frame)\n"),
            std::string::npos)
      << text;
}

struct CombingCase {
  const char* what;
  Segment segment;
  std::vector<uint32_t> combed;  // of frames 0-19
  // Expected combed frames inside the tested range alone, in or out of its pattern.
  size_t count;
  std::vector<FrameSpan> off;
};
void PrintTo(const CombingCase& c, std::ostream* os) { *os << c.what; }

class RangeCombingCase : public testing::TestWithParam<CombingCase> {};

TEST_P(RangeCombingCase, CountsAndTheFramesOutOfThePattern) {
  ClipAnalysis a;
  // The tested range comes second, after a progressive one over frames 0-4, so the results are
  // read from r[1] and a count that strayed across the border would show.
  a.segments = {{0, 4, ContentKind::kProgressive}, GetParam().segment};
  for (uint32_t n = 0; n < 20; ++n) {
    FrameVerdict v;
    v.frame = n;
    for (uint32_t c : GetParam().combed) v.combed |= c == n;
    a.frames.push_back(v);
  }
  const std::vector<RangeCombing> r = CombingByRange(a);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].frames, 15u);
  EXPECT_EQ(r[1].combed, GetParam().count);
  EXPECT_EQ(r[1].off_pattern, GetParam().off);
  // The frame total is worked out from the expected spans, both ends included: 9-10 and 16-16 make
  // 3.
  size_t off = 0;
  for (const FrameSpan& s : GetParam().off) off += s.last - s.first + 1;
  EXPECT_EQ(r[1].off_pattern_frames, off);
}

// Covers frames 5-19, the 15 the test expects. Cadence and phase are passed for the telecined
// cases where they matter; the other kinds keep the defaults.
Segment Range(ContentKind kind, Cadence cadence = Cadence::k32, int phase = 0) {
  Segment s{5, 19, kind, FieldOrder::kTopFirst};
  s.cadence = cadence, s.phase = phase;
  return s;
}

// Only combing where the pattern expects a clean frame counts as out of it. In the first case
// frame 18 is a combed position left clean, and the expected list is still empty. Kinds that may
// comb anywhere give no spans, while progressive, still and irregular ranges list all their combed
// frames.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeCombingCase,
    testing::Values(
        CombingCase{"3:2 in its pattern", Range(ContentKind::kTelecined, Cadence::k32, 2), {7, 8, 12, 13, 17}, 5, {}},
        CombingCase{"3:2 out of it, consecutive frames joined", Range(ContentKind::kTelecined, Cadence::k32, 2),
                    {7, 8, 9, 10, 12, 16}, 6, {{9, 10}, {16, 16}}},
        CombingCase{"2:3:3:2", Range(ContentKind::kTelecined, Cadence::k2332, 4), {9, 13, 14}, 3, {{13, 13}}},
        CombingCase{"Euro", Range(ContentKind::kTelecined, Cadence::kEuro, 3), {5, 14, 15, 16}, 4, {{15, 16}}},
        CombingCase{"shifted 2:2 combs anywhere", Range(ContentKind::kTelecined, Cadence::kShifted22), {5, 6, 19}, 3, {}},
        CombingCase{"interlaced combs anywhere", Range(ContentKind::kInterlaced), {5, 9, 10}, 3, {}},
        CombingCase{"progressive combs nowhere", Range(ContentKind::kProgressive), {6, 7, 19}, 3, {{6, 7}, {19, 19}}},
        CombingCase{"still", Range(ContentKind::kStill), {11}, 1, {{11, 11}}},
        CombingCase{"irregular has no pattern", Range(ContentKind::kIrregular), {5, 8}, 2, {{5, 5}, {8, 8}}},
        CombingCase{"the range before keeps its own", Range(ContentKind::kInterlaced), {3, 4}, 0, {}}),
    [](const testing::TestParamInfo<CombingCase>& info) { return "case" + std::to_string(info.index); });

TEST(ReportText, CombedRangesJoinOnlyConsecutiveFrames) {
  ClipAnalysis a;
  // Frames 9 and 11 are neighbours in the vector but not in number, so joining must go by frame
  // number and not by position.
  for (uint32_t n : {3u, 4u, 5u, 9u, 11u, 12u}) {
    FrameVerdict v;
    v.frame = n;
    v.combed = true;
    a.frames.push_back(v);
  }
  a.frames[1].combed = true;
  EXPECT_EQ(CombedRanges(a), "3-5, 9, 11-12");
  // Clearing frame 4 splits 3-5 into two single frames, each written without a dash.
  a.frames[1].combed = false;
  EXPECT_EQ(CombedRanges(a), "3, 5, 9, 11-12");
  for (FrameVerdict& v : a.frames) v.combed = false;
  EXPECT_EQ(CombedRanges(a), "none");
}

}  // namespace
