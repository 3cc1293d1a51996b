#include "tools/report/fix_advice.h"

#include <gtest/gtest.h>

namespace {

constexpr FieldOrder kTop = FieldOrder::kTopFirst, kBottom = FieldOrder::kBottomFirst,
                     kUnclear = FieldOrder::kUnknown;

Segment Range(uint32_t first, uint32_t last, ContentKind kind, FieldOrder order = kUnclear, int phase = 0) {
  Segment s;
  s.first = first, s.last = last, s.kind = kind, s.order = order, s.phase = phase;
  return s;
}

struct FixCase {
  const char* what;
  std::vector<Segment> ranges;
  FixAction action;
  std::string filter;                      // the whole chain or graph; "" for none
  std::vector<std::string> range_filters;  // one per range
  std::string note_has;                    // a piece of the note
};
void PrintTo(const FixCase& c, std::ostream* os) { *os << c.what; }

class SuggestFixCase : public testing::TestWithParam<FixCase> {};

TEST_P(SuggestFixCase, ChainForTheRangesFound) {
  const FixCase& c = GetParam();
  ClipAnalysis a;
  a.segments = c.ranges;
  const Fix fix = SuggestFix(a);
  EXPECT_EQ(fix.action, c.action);
  EXPECT_EQ(fix.filter, c.filter);
  EXPECT_EQ(fix.joined, c.ranges.size() > 1 && c.action == FixAction::kFilter);
  EXPECT_EQ(fix.range_filters, c.range_filters);
  EXPECT_NE(fix.note.find(c.note_has), std::string::npos) << fix.note;
}

using K = ContentKind;
const std::string kDetelecineTop0 = "detelecine=first_field=top:pattern=23:start_frame=0";

INSTANTIATE_TEST_SUITE_P(
    Clips, SuggestFixCase,
    testing::Values(
        FixCase{"progressive", {Range(0, 99, K::kProgressive)}, FixAction::kNothing, "", {""}, "progressive"},
        FixCase{"still", {Range(0, 99, K::kStill)}, FixAction::kNothing, "", {""}, "nothing in the clip combs"},
        FixCase{"progressive, then still",
                {Range(0, 49, K::kProgressive), Range(50, 99, K::kStill)}, FixAction::kNothing, "", {"", ""},
                "progressive"},
        FixCase{"telecine top first, phase 2", {Range(0, 99, K::kTelecined, kTop, 2)}, FixAction::kFilter,
                kDetelecineTop0, {kDetelecineTop0}, "4/5 of the frame rate"},
        FixCase{"telecine bottom first, phase 4", {Range(0, 99, K::kTelecined, kBottom, 4)}, FixAction::kFilter,
                "detelecine=first_field=bottom:pattern=23:start_frame=3",
                {"detelecine=first_field=bottom:pattern=23:start_frame=3"}, "inverse telecine"},
        FixCase{"interlaced bottom first: field rate", {Range(0, 99, K::kInterlaced, kBottom)}, FixAction::kFilter,
                "bwdif=mode=send_field:parity=bff", {"bwdif=mode=send_field:parity=bff"}, "field rate"},
        FixCase{"interlaced top first: field rate", {Range(0, 99, K::kInterlaced, kTop)}, FixAction::kFilter,
                "bwdif=mode=send_field:parity=tff", {"bwdif=mode=send_field:parity=tff"}, "field rate"},
        FixCase{"interlaced, order unclear", {Range(0, 99, K::kInterlaced)}, FixAction::kUnfixable, "", {""},
                "field order of frames 0-99 is unclear"},
        FixCase{"telecine, order unclear, after progressive",
                {Range(0, 49, K::kProgressive), Range(50, 99, K::kTelecined, kUnclear, 1)}, FixAction::kUnfixable,
                "", {"", ""}, "field order of frames 50-99 is unclear"},
        FixCase{"irregular", {Range(0, 99, K::kIrregular)}, FixAction::kUnfixable, "", {""},
                "frames 0-99 comb without a steady pattern"},
        FixCase{"telecine with an irregular stretch",
                {Range(0, 49, K::kTelecined, kTop, 2), Range(50, 79, K::kIrregular),
                 Range(80, 99, K::kTelecined, kTop, 2)},
                FixAction::kUnfixable, "", {"", "", ""}, "frames 50-79 comb without a steady pattern"},
        FixCase{"film and full-rate video",
                {Range(0, 49, K::kProgressive), Range(50, 99, K::kTelecined, kTop, 2)}, FixAction::kUnfixable, "",
                {"", "detelecine=first_field=top:pattern=23:start_frame=0"}, "no one frame rate keeps both"},
        FixCase{"film, interlaced stretch, film again: each range its own chain, cut and joined",
                {Range(0, 59, K::kTelecined, kTop, 2), Range(60, 118, K::kInterlaced, kTop),
                 Range(119, 178, K::kTelecined, kTop, 2)},
                FixAction::kFilter,
                "[0:v]trim=end_frame=60,setpts=PTS-STARTPTS," + kDetelecineTop0 + "[r0];"
                "[0:v]trim=start_frame=60:end_frame=119,setpts=PTS-STARTPTS,"
                "bwdif=mode=send_frame:parity=tff,decimate[r1];"
                "[0:v]trim=start_frame=119,setpts=PTS-STARTPTS,"
                "detelecine=first_field=top:pattern=23:start_frame=4[r2];"
                "[r0][r1][r2]concat=n=3[v]",
                {kDetelecineTop0, "bwdif=mode=send_frame:parity=tff,decimate",
                 "detelecine=first_field=top:pattern=23:start_frame=4"},
                "joined at 4/5 of the frame rate"},
        FixCase{"a cadence break: the phase counted from each range's first frame",
                {Range(0, 49, K::kTelecined, kBottom, 2), Range(50, 116, K::kTelecined, kBottom, 0)},
                FixAction::kFilter,
                "[0:v]trim=end_frame=50,setpts=PTS-STARTPTS,detelecine=first_field=bottom:pattern=23:start_frame=0[r0];"
                "[0:v]trim=start_frame=50,setpts=PTS-STARTPTS,detelecine=first_field=bottom:pattern=23:start_frame=2"
                "[r1];[r0][r1]concat=n=2[v]",
                {"detelecine=first_field=bottom:pattern=23:start_frame=0",
                 "detelecine=first_field=bottom:pattern=23:start_frame=2"},
                "inverse telecined"},
        FixCase{"still, then film: the still frames decimated",
                {Range(0, 29, K::kStill), Range(30, 99, K::kTelecined, kBottom, 2)}, FixAction::kFilter,
                "[0:v]trim=end_frame=30,setpts=PTS-STARTPTS,decimate[r0];"
                "[0:v]trim=start_frame=30,setpts=PTS-STARTPTS,detelecine=first_field=bottom:pattern=23:start_frame=0"
                "[r1];[r0][r1]concat=n=2[v]",
                {"decimate", "detelecine=first_field=bottom:pattern=23:start_frame=0"}, "4/5"},
        FixCase{"progressive, then interlaced: frame rate, the progressive frames as they are",
                {Range(0, 29, K::kProgressive), Range(30, 58, K::kInterlaced, kBottom)}, FixAction::kFilter,
                "[0:v]trim=end_frame=30,setpts=PTS-STARTPTS[r0];"
                "[0:v]trim=start_frame=30,setpts=PTS-STARTPTS,bwdif=mode=send_frame:parity=bff[r1];"
                "[r0][r1]concat=n=2[v]",
                {"", "bwdif=mode=send_frame:parity=bff"}, "at the frame rate"},
        FixCase{"a log that starts late: the first piece still starts at the clip's start",
                {Range(40, 99, K::kInterlaced, kTop), Range(100, 199, K::kProgressive)}, FixAction::kFilter,
                "[0:v]trim=end_frame=100,setpts=PTS-STARTPTS,bwdif=mode=send_frame:parity=tff[r0];"
                "[0:v]trim=start_frame=100,setpts=PTS-STARTPTS[r1];[r0][r1]concat=n=2[v]",
                {"bwdif=mode=send_frame:parity=tff", ""}, "joined"}),
    [](const testing::TestParamInfo<FixCase>& info) { return "case" + std::to_string(info.index); });

TEST(DetelecineStart, MeasuredOnFfmpegTelecineCutAtEveryFrameOfTheCycle) {
  // Telecine from ffmpeg combs frames 2 and 3 of five; cutting k frames from
  // the front moves that to phase 2 - k, and detelecine then needs start_frame
  // k (found by trying every start_frame on every cut).
  for (int k = 0; k < 5; ++k) EXPECT_EQ(DetelecineStart((2 - k + 5) % 5, 0), k) << k;
  // Counted from a range's own first frame.
  EXPECT_EQ(DetelecineStart(2, 119), 4);
  EXPECT_EQ(DetelecineStart(0, 50), 2);
  EXPECT_EQ(DetelecineStart(3, 1000000000), 4);
  EXPECT_EQ(DetelecineStart(2, 4294967294u), 4);  // 4294967294 mod 5 = 4
}

TEST(ShellQuote, OneWordWhateverTheName) {
  EXPECT_EQ(ShellQuote("clip.mkv"), "'clip.mkv'");
  EXPECT_EQ(ShellQuote(""), "''");
  EXPECT_EQ(ShellQuote("it's a clip.mkv"), "'it'\\''s a clip.mkv'");
  EXPECT_EQ(ShellQuote("''"), "''\\'''\\'''");
  EXPECT_EQ(ShellQuote("$(rm -rf ~) `x` \\ \"q\"\n*"), "'$(rm -rf ~) `x` \\ \"q\"\n*'");
}

TEST(FfmpegCommand, PlaceholdersQuotedNamesAndNoCommandWithoutAFilter) {
  Fix fix;
  fix.action = FixAction::kFilter;
  fix.filter = "bwdif=mode=send_field:parity=tff";
  EXPECT_EQ(FfmpegCommand(fix, "", ""), "ffmpeg -i INPUT -vf 'bwdif=mode=send_field:parity=tff' OUTPUT");
  EXPECT_EQ(FfmpegCommand(fix, "it's.mkv", "out put.mkv"),
            "ffmpeg -i 'it'\\''s.mkv' -vf 'bwdif=mode=send_field:parity=tff' 'out put.mkv'");
  // A name that ffmpeg would take for an option; "-" (a pipe) stays as it is.
  EXPECT_EQ(FfmpegCommand(fix, "-i.mkv", "-y"), "ffmpeg -i './-i.mkv' -vf 'bwdif=mode=send_field:parity=tff' './-y'");
  EXPECT_EQ(FfmpegCommand(fix, "-", "/tmp/-x.mkv"),
            "ffmpeg -i '-' -vf 'bwdif=mode=send_field:parity=tff' '/tmp/-x.mkv'");
  fix.joined = true;
  fix.filter = "[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]";
  EXPECT_EQ(FfmpegCommand(fix, "a", "b"),
            "ffmpeg -i 'a' -filter_complex '[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]' -map '[v]' 'b'");
  fix.action = FixAction::kNothing;
  EXPECT_EQ(FfmpegCommand(fix, "a", "b"), "");
  fix.action = FixAction::kUnfixable;
  EXPECT_EQ(FfmpegCommand(fix, "a", "b"), "");
}

}  // namespace
