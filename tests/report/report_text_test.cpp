#include "tools/report/report_text.h"

#include <gtest/gtest.h>

#include "weave_model.h"

namespace {

TEST(ReportText, VerdictFirstThenOneLinePerFrameThenTheCombedFrames) {
  const auto log = ModelLog(TelecinedFrames(11, true));
  const std::string text = FormatReport(log, AnalyseScores(log));
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3)");
  // Frame 2 weaves Bt with Cb; Nt (Ct) with Cb is its cleanest pairing.
  char expected[128];
  std::snprintf(expected, sizeof expected, "%6u  %-5s (%d)  %8u  %8u  %s\n", 2u, "Nt/Cb", 2, log[2].score[kNtCb],
                log[2].score[kCtCb], "yes");
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  std::snprintf(expected, sizeof expected, "%6u  %-5s (%d)  %8u  %8u  %s\n", 0u, "Ct/Cb", 0, log[0].score[kCtCb],
                log[0].score[kCtCb], "no");
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("\ncombed frames (4 of 10): 2-3, 7-8\n"), std::string::npos) << text;
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // verdict, confidence, fix command and its note, the AviSynth line, the
  // VapourSynth heading and its four lines, blank, header, frames, blank,
  // combed
  EXPECT_EQ(lines, 1u + 1u + 2u + 1u + 5u + 1u + 1u + log.size() + 1u + 1u);
}

TEST(ReportText, WithoutTheFrameTableTheVerdictFixAndCombedFramesRemain) {
  const auto log = ModelLog(TelecinedFrames(11, true));
  ReportOptions options;
  options.frame_table = false;
  const ClipAnalysis a = AnalyseScores(log);
  EXPECT_EQ(FormatReport(log, a, options),
            "telecined (3:2 pulldown), top field first, phase 2 (combed frames n mod 5 = 2,3)\n"
            "confidence " + ConfidenceText(a.segments[0]) + "; next best: " + DescribeSegment(a.runners_up[0]) + "\n"
            "fix: ffmpeg -i INPUT -vf 'setfield=tff,separatefields,doubleweave,select=eq(mod(n\\,10)\\,0)+"
            "eq(mod(n\\,10)\\,2)+eq(mod(n\\,10)\\,5)+eq(mod(n\\,10)\\,8),settb=AVTB,setpts=N*5/2/FRAME_RATE/TB,"
            "fps=source_fps*2/5' OUTPUT\n"
            "     (inverse telecine by field selection with the cadence found, exact: 4 frames of every 5, at 4/5 of "
            "the frame rate)\n"
            "     AviSynth: AssumeTFF().SeparateFields().DoubleWeave().Trim(0, -(2 * FrameCount - 1))"
            ".SelectEvery(10, 0, 2, 5, 8)\n"
            "     VapourSynth:\n"
            "       clip = core.std.SeparateFields(clip, tff=True)\n"
            "       clip = core.std.DoubleWeave(clip, tff=True)[:-1]\n"
            "       clip = core.std.SelectEvery(clip, cycle=10, offsets=[0, 2, 5, 8])\n"
            "       clip = core.std.SetFieldBased(clip, 0)\n\n"
            "combed frames (4 of 10): 2-3, 7-8\n");
}

TEST(ReportText, MixedContentListsItsRangesUnderTheVerdict) {
  std::vector<ModelFrame> frames = ProgressiveFrames(30);
  std::vector<ModelFrame> second = InterlacedFrames(30, true);
  for (ModelFrame& f : second) {
    f.top.picture += 1000, f.bottom.picture += 1000;
    f.top.instant += 1000, f.bottom.instant += 1000;
  }
  frames.insert(frames.end(), second.begin(), second.end());
  const auto log = ModelLog(frames);
  const ClipAnalysis a = AnalyseScores(log);
  const std::string text = FormatReport(log, a);
  EXPECT_EQ(text.rfind("mixed: frames 0-29 progressive; frames 30-58 interlaced, top field first\n"
                       "fix: ffmpeg -i INPUT -filter_complex '[0:v]trim=end_frame=30,setpts=PTS-STARTPTS[r0];"
                       "[0:v]trim=start_frame=30,setpts=PTS-STARTPTS,bwdif=mode=send_frame:parity=tff[r1];"
                       "[r0][r1]concat=n=2[v]' -map '[v]' OUTPUT\n"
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
                       "ranges (2), each with its chain:\n"
                       "  frames 0-29 progressive (confidence " + ConfidenceText(a.segments[0]) + "): left as it is\n"
                       "  frames 30-58 interlaced, top field first (confidence " + ConfidenceText(a.segments[1]) +
                       "): bwdif=mode=send_frame:parity=tff\n\n"
                       " frame  cleanest",
                       0),
            0u)
      << text;
}

TEST(ReportText, CombedRangesJoinOnlyConsecutiveFrames) {
  ClipAnalysis a;
  for (uint32_t n : {3u, 4u, 5u, 9u, 11u, 12u}) {
    FrameVerdict v;
    v.frame = n;
    v.combed = true;
    a.frames.push_back(v);
  }
  a.frames[1].combed = true;
  EXPECT_EQ(CombedRanges(a), "3-5, 9, 11-12");
  a.frames[1].combed = false;
  EXPECT_EQ(CombedRanges(a), "3, 5, 9, 11-12");
  for (FrameVerdict& v : a.frames) v.combed = false;
  EXPECT_EQ(CombedRanges(a), "none");
}

}  // namespace
