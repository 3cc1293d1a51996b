/*
 * Checks the repair advice in layers, from which film frames to keep up to the finished shell
 * command. SelectFilmFrames turns a cadence and phase into positions among woven frames,
 * FfmpegSelectExpression and FfmpegChain turn those into filter text, and SuggestFix picks a plan
 * for each range and joins the chains. FfmpegCommand then wraps the resulting filter for a given
 * shell. Since the SuggestFix cases build their expected chains with FfmpegChain itself, its exact
 * text is pinned down separately by literal strings, and a change of wording has to be made there.
 */
#include "tools/report/fix_advice.h"

#include <gtest/gtest.h>

namespace {

// Short names keep the tables readable. kUnclear is also the order that Range fills in by default,
// so a combed range written without an order is a case of unknown field order.
constexpr FieldOrder kTop = FieldOrder::kTopFirst, kBottom = FieldOrder::kBottomFirst,
                     kUnclear = FieldOrder::kUnknown;
using K = ContentKind;

// Both ends are inclusive: a range ending at 118 is followed by one starting at 119. The phase is
// counted from frame 0 of the clip, not from the first frame of the range, which is why later
// tests have to shift it.
Segment Range(uint32_t first, uint32_t last, ContentKind kind, FieldOrder order = kUnclear, int phase = 0,
              Cadence cadence = Cadence::k32) {
  Segment s;
  s.first = first, s.last = last, s.kind = kind, s.order = order, s.phase = phase, s.cadence = cadence;
  return s;
}

// Works on its own copy, so it can wrap a Range call inside a table row. The flag matters for
// still ranges beside film: with it the still keeps its full rate, without it the still is
// decimated to the film's rate.
Segment NewFrames(Segment s) {
  s.new_frames = true;
  return s;
}

// --- which woven frames are the film's --------------------------------------
// Worked out by hand from the fields each film frame spans (ffmpeg's telecine
// from its first frame: 3:2 weaves AA BB BC CD DD, 2:3:3:2 AA BB BC CC DD),
// and checked on ffmpeg's own telecine at every cut by
// report_field_selection_ffmpeg. Woven frame 2n is frame n, 2n+1 frame n's
// second field with frame n+1's first.
struct SelectionCase {
  const char* what;
  Cadence cadence;
  // Place of the first combed frame within the cadence's period. For 3:2, phase 2 means frames 2
  // and 3 of every 5 comb; for Euro, phase 12 means frames 12 to 23 of every 25.
  int phase;
  // Counted in woven frames, two for each source frame, so it is twice the cadence's period: 10
  // for a period of 5, 50 for 25, and 2 for shifted 2:2, where every frame is alike.
  int cycle;
  // Ascending and below cycle. An even position is a source frame as it stands, an odd one pairs
  // fields of two neighbouring frames.
  std::vector<int> positions;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of its raw bytes, so it has to stay in the same namespace as the type.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.what; }

class SelectFilmFramesCase : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectFilmFramesCase, Positions) {
  const SelectionCase& c = GetParam();
  const FieldSelection s = SelectFilmFrames(c.cadence, c.phase);
  EXPECT_EQ(s.cycle, c.cycle);
  EXPECT_EQ(s.positions, c.positions);
}

// For 3:2 at phase 2, frames 0, 1 and 4 are whole and give 0, 2 and 8; the combed frames 2 and 3
// share one film frame between them, at 2*2+1 = 5. At phase 4 the combed pair is frame 4 and the
// next cycle's frame 0, so the pairing lands on 9, the last position, and reaches across the
// cycle's end. Euro at phase 12 has twelve combed frames, 12 to 23, with eleven gaps between them:
// 25 to 45 in odd steps. Together with twelve whole frames before and one after, that makes 24.
INSTANTIATE_TEST_SUITE_P(
    Cadences, SelectFilmFramesCase,
    testing::Values(
        // A, B, C (B's second field and C's first... no: the second field of
        // frame 2 with the first of frame 3), D.
        SelectionCase{"3:2 as telecine makes it", Cadence::k32, 2, 10, {0, 2, 5, 8}},
        // Cut 2 frames in: the first frame's first field lost its partner.
        SelectionCase{"3:2, combed frames first", Cadence::k32, 0, 10, {1, 4, 6, 8}},
        SelectionCase{"3:2 cut 3 in", Cadence::k32, 4, 10, {2, 4, 6, 9}},
        SelectionCase{"3:2 cut 4 in: the first frame whole", Cadence::k32, 3, 10, {0, 2, 4, 7}},
        SelectionCase{"3:2 cut 1 in", Cadence::k32, 1, 10, {0, 3, 6, 8}},
        SelectionCase{"2:3:3:2: the combed frame left out", Cadence::k2332, 2, 10, {0, 2, 6, 8}},
        SelectionCase{"2:3:3:2, the combed frame first", Cadence::k2332, 0, 10, {2, 4, 6, 8}},
        SelectionCase{"Euro: twelve frames as they are, eleven woven across, the last whole", Cadence::kEuro, 12,
                      50, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 48}},
        SelectionCase{"Euro cut 12 in: the woven frames first", Cadence::kEuro, 0, 50,
                      {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48}},
        SelectionCase{"shifted 2:2: every frame's second field with the next frame's first", Cadence::kShifted22, 0,
                      2, {1}},
        SelectionCase{"a phase past the period counts modulo it", Cadence::k32, 7, 10, {0, 2, 5, 8}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return "case" + std::to_string(info.index); });

TEST(FfmpegSelectExpression, SinglePositionsAndRunsOfEveryOther) {
  // Two positions two apart, such as 0 and 2, are still written singly; the tests below show a run
  // of three being folded into a between term. Commas are escaped because a bare one would end the
  // filter inside a filter graph.
  EXPECT_EQ(FfmpegSelectExpression({10, {0, 2, 5, 8}}),
            "eq(mod(n\\,10)\\,0)+eq(mod(n\\,10)\\,2)+eq(mod(n\\,10)\\,5)+eq(mod(n\\,10)\\,8)");
  // The run 2, 4, 6 becomes a range test multiplied by a parity test. Testing n itself instead of
  // n mod 10 works because the cycle is even, so both have the same parity; an odd cycle would
  // break this.
  EXPECT_EQ(FfmpegSelectExpression({10, {2, 4, 6, 9}}),
            "between(mod(n\\,10)\\,2\\,6)*not(mod(n\\,2))+eq(mod(n\\,10)\\,9)");
  EXPECT_EQ(FfmpegSelectExpression({50, {1, 3, 5, 8}}), "between(mod(n\\,50)\\,1\\,5)*mod(n\\,2)+eq(mod(n\\,50)\\,8)");
  EXPECT_EQ(FfmpegSelectExpression({2, {1}}), "eq(mod(n\\,2)\\,1)");
}

// --- one range's chain ----------------------------------------------------------
RangePlan Plan(RangePlan::Step step, FieldOrder order, FieldSelection film = {}, bool field_rate = false, int keep = 1,
               int of = 1) {
  RangePlan p;
  // keep and of state how many frames survive out of how many, and the defaults of 1 and 1 mean
  // that nothing is dropped. They describe decimation only: film ranges carry their rate in the
  // positions and cycle of film.
  p.step = step, p.order = order, p.film = film, p.field_rate = field_rate, p.keep = keep, p.of = of;
  return p;
}

TEST(FfmpegChain, EachStep) {
  using S = RangePlan::Step;
  // Separating and double-weaving yields twice the source rate, and source_fps in the fps filter
  // is that doubled rate. Keeping 4 of 10 therefore gives 2 * 2/5 = 4/5 of the clip's rate. The
  // setpts factor is the inverse, 5/2, so that the kept frames are spread evenly over the original
  // duration.
  EXPECT_EQ(FfmpegChain(Plan(S::kFilmFrames, kTop, {10, {0, 2, 5, 8}})),
            "setfield=tff,separatefields,doubleweave,select=eq(mod(n\\,10)\\,0)+eq(mod(n\\,10)\\,2)+"
            "eq(mod(n\\,10)\\,5)+eq(mod(n\\,10)\\,8),settb=AVTB,setpts=N*5/2/FRAME_RATE/TB,fps=source_fps*2/5");
  // Bottom first has to be stated twice: setfield sets the order in which separatefields splits
  // each frame, and doubleweave assumes the top field first unless told otherwise. One of 2 woven
  // frames is kept, so the clip's own rate comes back.
  EXPECT_EQ(FfmpegChain(Plan(S::kFilmFrames, kBottom, {2, {1}})),
            "setfield=bff,separatefields,doubleweave=first_field=bottom,select=eq(mod(n\\,2)\\,1),settb=AVTB,"
            "setpts=N*2/FRAME_RATE/TB,fps=source_fps/2");
  // The prefix is exactly 55 characters long, up to the opening of the select expression. If the
  // chain's beginning changes, the length has to change with the literal.
  EXPECT_EQ(FfmpegChain(Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::kEuro, 12))).substr(0, 55),
            "setfield=tff,separatefields,doubleweave,select=between(");
  // 24 of 50 reduces to 12/25 of the doubled rate, which is 24/25 of the clip's.
  EXPECT_NE(FfmpegChain(Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::kEuro, 12)))
                .find(",settb=AVTB,setpts=N*25/12/FRAME_RATE/TB,fps=source_fps*12/25"),
            std::string::npos);
  EXPECT_EQ(FfmpegChain(Plan(S::kDeinterlace, kBottom, {}, true)), "bwdif=mode=send_field:parity=bff");
  EXPECT_EQ(FfmpegChain(Plan(S::kDeinterlace, kTop)), "bwdif=mode=send_frame:parity=tff");
  // The filter's default cycle is 5, so dropping one in five needs no option, while one in 25 has
  // to name its cycle. Decimation follows deinterlacing so that it compares whole pictures.
  EXPECT_EQ(FfmpegChain(Plan(S::kDeinterlace, kTop, {}, false, 4, 5)), "bwdif=mode=send_frame:parity=tff,decimate");
  EXPECT_EQ(FfmpegChain(Plan(S::kDeinterlace, kTop, {}, false, 24, 25)),
            "bwdif=mode=send_frame:parity=tff,decimate=cycle=25");
  EXPECT_EQ(FfmpegChain(Plan(S::kDrop, kUnclear, {}, false, 4, 5)), "decimate");
  EXPECT_EQ(FfmpegChain(Plan(S::kNone, kUnclear)), "");
}

TEST(FilmFramesOf, ThePhaseCountedFromTheRangesFirstFrame) {
  // Combed at n mod 5 = 2, 3 from frame 119: locally at 3, 4.
  EXPECT_EQ(FilmFramesOf(Range(119, 178, K::kTelecined, kTop, 2), 119).positions,
            SelectFilmFrames(Cadence::k32, 3).positions);
  EXPECT_EQ(FilmFramesOf(Range(50, 99, K::kTelecined, kTop, 0), 50).positions,
            SelectFilmFrames(Cadence::k32, 0).positions);
  EXPECT_EQ(FilmFramesOf(Range(0, 9, K::kTelecined, kTop, 3), 1000000000).positions,
            SelectFilmFrames(Cadence::k32, 3).positions);
  // Guards the subtraction near the top of the 32-bit range. Done in 32 bits, 2 - 4294967294 would
  // wrap to 4 and give phase 4, because 2^32 is not a multiple of 5; reducing the start first
  // gives 2 - 4 = -2, hence 3.
  EXPECT_EQ(FilmFramesOf(Range(0, 9, K::kTelecined, kTop, 2), 4294967294u).positions,  // 4294967294 mod 5 = 4
            SelectFilmFrames(Cadence::k32, 3).positions);
  // The Euro period is 25, so 12 - 30 = -18 becomes 7.
  EXPECT_EQ(FilmFramesOf(Range(30, 99, K::kTelecined, kTop, 12, Cadence::kEuro), 30).positions,
            SelectFilmFrames(Cadence::kEuro, 7).positions);
}

// --- the whole clip ---------------------------------------------------------------
struct FixCase {
  const char* what;
  std::vector<Segment> ranges;
  FixAction action;
  std::vector<RangePlan> plans;  // one per range, for kFilter
  // Compared only for kFilter, since the test returns before that check for other actions;
  // variable_rate and the note are compared for every action.
  bool exact = false;
  bool variable_rate = false;
  std::string note_has;  // a piece of the note
};
void PrintTo(const FixCase& c, std::ostream* os) { *os << c.what; }

class SuggestFixCase : public testing::TestWithParam<FixCase> {};

// Compares field by field so that a failure names the differing member, with k telling which range
// it belongs to.
void ExpectSamePlan(const RangePlan& got, const RangePlan& want, size_t k) {
  EXPECT_EQ(got.step, want.step) << "range " << k;
  EXPECT_EQ(got.order, want.order) << "range " << k;
  EXPECT_EQ(got.film.cycle, want.film.cycle) << "range " << k;
  EXPECT_EQ(got.film.positions, want.film.positions) << "range " << k;
  EXPECT_EQ(got.field_rate, want.field_rate) << "range " << k;
  EXPECT_EQ(got.keep, want.keep) << "range " << k;
  EXPECT_EQ(got.of, want.of) << "range " << k;
}

TEST_P(SuggestFixCase, PlanForTheRangesFound) {
  const FixCase& c = GetParam();
  ClipAnalysis a;
  a.segments = c.ranges;
  const Fix fix = SuggestFix(a);
  EXPECT_EQ(fix.action, c.action);
  // A clip of one range is filtered by its bare chain; only several ranges need a graph that cuts
  // and joins.
  EXPECT_EQ(fix.joined, c.ranges.size() > 1 && c.action == FixAction::kFilter);
  EXPECT_EQ(fix.variable_rate, c.variable_rate);
  EXPECT_NE(fix.note.find(c.note_has), std::string::npos) << fix.note;
  // There is one entry per range even when no filter is suggested, in which case each entry is
  // empty. Asserting the size here, and that of plans below, keeps the indexing in the loop within
  // bounds.
  ASSERT_EQ(fix.range_filters.size(), c.ranges.size());
  if (c.action != FixAction::kFilter) {
    EXPECT_TRUE(fix.filter.empty());
    for (const std::string& f : fix.range_filters) EXPECT_EQ(f, "");
    return;
  }
  EXPECT_EQ(fix.exact, c.exact);
  ASSERT_EQ(fix.plans.size(), c.plans.size());
  for (size_t k = 0; k < c.plans.size(); ++k) {
    ExpectSamePlan(fix.plans[k], c.plans[k], k);
    EXPECT_EQ(fix.range_filters[k], FfmpegChain(c.plans[k])) << "range " << k;
  }
  if (c.ranges.size() == 1) {
    EXPECT_EQ(fix.filter, FfmpegChain(c.plans[0]));
  }
}

using S = RangePlan::Step;
// A range that passes through untouched. Its chain is empty and it does not cost exactness:
// progressive video beside film still counts as exact, while deinterlacing or decimating any range
// does not.
const RangePlan kNone = Plan(S::kNone, kUnclear);

// One combed range of unknown order, or one irregular stretch, makes the whole clip unfixable.
// Otherwise the ranges have to agree on a rate. Interlaced video alone goes to field rate, but
// beside progressive video it stays at frame rate, and beside film alone it is decimated to 4/5.
// Progressive video and stills with new frames are not decimated, so next to 3:2 film they make
// the rate variable. Expected phases are local: the film from frame 119 uses 3, and 12 - 50 % 25
// is 12 because 50 is a multiple of 25.
INSTANTIATE_TEST_SUITE_P(
    Clips, SuggestFixCase,
    testing::Values(
        FixCase{"progressive", {Range(0, 99, K::kProgressive)}, FixAction::kNothing, {}, false, false, "progressive"},
        FixCase{"still", {Range(0, 99, K::kStill)}, FixAction::kNothing, {}, false, false,
                "nothing in the clip combs"},
        FixCase{"progressive, then still", {Range(0, 49, K::kProgressive), Range(50, 99, K::kStill)},
                FixAction::kNothing, {}, false, false, "progressive"},
        FixCase{"3:2 top first, phase 2", {Range(0, 99, K::kTelecined, kTop, 2)}, FixAction::kFilter,
                {Plan(S::kFilmFrames, kTop, {10, {0, 2, 5, 8}})}, true, false, "4 frames of every 5, at 4/5"},
        FixCase{"3:2 bottom first, phase 4", {Range(0, 99, K::kTelecined, kBottom, 4)}, FixAction::kFilter,
                {Plan(S::kFilmFrames, kBottom, {10, {2, 4, 6, 9}})}, true, false, "exact"},
        FixCase{"2:3:3:2", {Range(0, 99, K::kTelecined, kTop, 2, Cadence::k2332)}, FixAction::kFilter,
                {Plan(S::kFilmFrames, kTop, {10, {0, 2, 6, 8}})}, true, false, "4 frames of every 5"},
        FixCase{"Euro pulldown", {Range(0, 99, K::kTelecined, kBottom, 12, Cadence::kEuro)}, FixAction::kFilter,
                {Plan(S::kFilmFrames, kBottom, SelectFilmFrames(Cadence::kEuro, 12))}, true, false,
                "24 frames of every 25, at 24/25"},
        FixCase{"shifted 2:2", {Range(0, 99, K::kTelecined, kTop, 0, Cadence::kShifted22)}, FixAction::kFilter,
                {Plan(S::kFilmFrames, kTop, {2, {1}})}, true, false, "fields paired again"},
        FixCase{"interlaced bottom first: field rate", {Range(0, 99, K::kInterlaced, kBottom)}, FixAction::kFilter,
                {Plan(S::kDeinterlace, kBottom, {}, true)}, false, false, "field rate"},
        FixCase{"interlaced top first: field rate, not exact", {Range(0, 99, K::kInterlaced, kTop)},
                FixAction::kFilter, {Plan(S::kDeinterlace, kTop, {}, true)}, false, false, "not exact"},
        FixCase{"interlaced, order unclear", {Range(0, 99, K::kInterlaced)}, FixAction::kUnfixable, {}, false,
                false, "field order of frames 0-99 is unclear"},
        FixCase{"telecine, order unclear, after progressive",
                {Range(0, 49, K::kProgressive), Range(50, 99, K::kTelecined, kUnclear, 1)}, FixAction::kUnfixable,
                {}, false, false, "field order of frames 50-99 is unclear"},
        FixCase{"irregular", {Range(0, 99, K::kIrregular)}, FixAction::kUnfixable, {}, false, false,
                "frames 0-99 comb without a steady pattern"},
        FixCase{"telecine with an irregular stretch",
                {Range(0, 49, K::kTelecined, kTop, 2), Range(50, 79, K::kIrregular),
                 Range(80, 99, K::kTelecined, kTop, 2)},
                FixAction::kUnfixable, {}, false, false, "frames 50-79 comb without a steady pattern"},
        // Film at 4/5 beside full-rate video: each at its own rate.
        FixCase{"film and full-rate video: variable rate, exact",
                {Range(0, 49, K::kProgressive), Range(50, 99, K::kTelecined, kTop, 2)}, FixAction::kFilter,
                {kNone, Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::k32, 2))}, true, true,
                "container that keeps timestamps"},
        FixCase{"film, full-rate video and interlaced video: variable rate, not exact",
                {Range(0, 49, K::kTelecined, kBottom, 2), Range(50, 99, K::kProgressive),
                 Range(100, 149, K::kInterlaced, kBottom)},
                FixAction::kFilter,
                {Plan(S::kFilmFrames, kBottom, SelectFilmFrames(Cadence::k32, 2)), kNone,
                 Plan(S::kDeinterlace, kBottom)},
                false, true, "not exact"},
        FixCase{"films of two rates", {Range(0, 49, K::kTelecined, kTop, 2), Range(50, 99, K::kTelecined, kTop, 12,
                                                                               Cadence::kEuro)},
                FixAction::kFilter,
                {Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::k32, 2)),
                 Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::kEuro, 12 - 50 % 25))},
                true, true, "variable frame rate"},
        // Shifted 2:2 keeps the frame rate: one rate with full-rate video.
        FixCase{"shifted 2:2 and full-rate video: one rate",
                {Range(0, 49, K::kProgressive), Range(50, 99, K::kTelecined, kBottom, 0, Cadence::kShifted22)},
                FixAction::kFilter, {kNone, Plan(S::kFilmFrames, kBottom, {2, {1}})}, true, false, "joined at the frame rate"},
        FixCase{"film, interlaced stretch, film again: each range its own chain, joined at 4/5",
                {Range(0, 59, K::kTelecined, kTop, 2), Range(60, 118, K::kInterlaced, kTop),
                 Range(119, 178, K::kTelecined, kTop, 2)},
                FixAction::kFilter,
                {Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::k32, 2)),
                 Plan(S::kDeinterlace, kTop, {}, false, 4, 5),
                 Plan(S::kFilmFrames, kTop, SelectFilmFrames(Cadence::k32, 3))},
                false, false, "joined at 4/5 of the frame rate"},
        FixCase{"a cadence break: the phase counted from each range's first frame, exact",
                {Range(0, 49, K::kTelecined, kBottom, 2), Range(50, 116, K::kTelecined, kBottom, 0)},
                FixAction::kFilter,
                {Plan(S::kFilmFrames, kBottom, SelectFilmFrames(Cadence::k32, 2)),
                 Plan(S::kFilmFrames, kBottom, SelectFilmFrames(Cadence::k32, 0))},
                true, false, "inverse telecined"},
        FixCase{"still, then film: the still frames decimated",
                {Range(0, 29, K::kStill), Range(30, 99, K::kTelecined, kBottom, 2)}, FixAction::kFilter,
                {Plan(S::kDrop, kUnclear, {}, false, 4, 5), Plan(S::kFilmFrames, kBottom, SelectFilmFrames(Cadence::k32, 2))},
                false, false, "4/5"},
        FixCase{"still of new grain in every frame, then film: the still keeps its rate",
                {NewFrames(Range(0, 29, K::kStill)), Range(30, 99, K::kTelecined, kBottom, 2)}, FixAction::kFilter,
                {kNone, Plan(S::kFilmFrames, kBottom, SelectFilmFrames(Cadence::k32, 2))}, true, true,
                "variable frame rate"},
        FixCase{"progressive, then interlaced: frame rate, the progressive frames as they are",
                {Range(0, 29, K::kProgressive), Range(30, 58, K::kInterlaced, kBottom)}, FixAction::kFilter,
                {kNone, Plan(S::kDeinterlace, kBottom)}, false, false, "at the frame rate"},
        FixCase{"a log that starts late: the first piece still starts at the clip's start",
                {Range(40, 99, K::kInterlaced, kTop), Range(100, 199, K::kProgressive)}, FixAction::kFilter,
                {Plan(S::kDeinterlace, kTop), kNone}, false, false, "joined"}),
    [](const testing::TestParamInfo<FixCase>& info) { return "case" + std::to_string(info.index); });

// trim includes start_frame but excludes end_frame, so each cut uses the next range's first frame
// for both: 60, then 119. The first piece has no start and the last no end, which leaves no frame
// outside the pieces. Resetting the timestamps lets every piece start at zero, as concat expects.
TEST(SuggestFix, TheJoinedGraphCutsAtEveryRange) {
  ClipAnalysis a;
  a.segments = {Range(0, 59, K::kTelecined, kTop, 2), Range(60, 118, K::kInterlaced, kTop),
                Range(119, 178, K::kTelecined, kTop, 2)};
  const Fix fix = SuggestFix(a);
  EXPECT_EQ(fix.filter, "[0:v]trim=end_frame=60,setpts=PTS-STARTPTS," + fix.range_filters[0] + "[r0];" +
                            "[0:v]trim=start_frame=60:end_frame=119,setpts=PTS-STARTPTS," + fix.range_filters[1] +
                            "[r1];" + "[0:v]trim=start_frame=119,setpts=PTS-STARTPTS," + fix.range_filters[2] +
                            "[r2];[r0][r1][r2]concat=n=3[v]");
  // A range with nothing to do contributes only its trim and setpts, and no comma may be left
  // dangling before its label.
  a.segments = {Range(0, 29, K::kProgressive), Range(30, 58, K::kInterlaced, kBottom)};
  EXPECT_EQ(SuggestFix(a).filter,
            "[0:v]trim=end_frame=30,setpts=PTS-STARTPTS[r0];"
            "[0:v]trim=start_frame=30,setpts=PTS-STARTPTS,bwdif=mode=send_frame:parity=bff[r1];"
            "[r0][r1]concat=n=2[v]");
}

struct Command {
  const char* what;
  bool joined, variable_rate;
  std::string input, output;
  Shell shell;
  std::string command;
};
void PrintTo(const Command& c, std::ostream* os) { *os << c.what; }

class FfmpegCommandFor : public testing::TestWithParam<Command> {};

TEST_P(FfmpegCommandFor, NamesQuotedForTheShellTheAudioKeptWhereTheOutputTakesIt) {
  const Command& c = GetParam();
  // Only the members the command depends on are filled in. The filter text has brackets,
  // semicolons or equals signs, so it needs quoting whatever the file names are.
  Fix fix;
  fix.action = FixAction::kFilter;
  fix.joined = c.joined;
  fix.variable_rate = c.variable_rate;
  fix.filter = c.joined ? "[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]" : "bwdif=mode=send_field:parity=tff";
  EXPECT_EQ(FfmpegCommand(fix, c.input, c.output, c.shell), c.command);
}

const char kVf[] = " -vf 'bwdif=mode=send_field:parity=tff'";
// An explicit -map turns off ffmpeg's own stream choice, so the video must be mapped as well. The
// question mark lets a clip without audio pass, and it is quoted because a POSIX shell would treat
// it as a wildcard.
const char kAudio[] = " -map 0:v:0 -map '0:a?' -c:a copy";

// Empty names become the bare words INPUT and OUTPUT. A leading dash gets "./" in front, but not
// in "/tmp/-x.y4m", where the path already begins with a slash. Audio is dropped by the output's
// extension, ignoring case, and "dir.mkv/b.Y4M" shows that a dot in a folder name doesn't count.
// Quotes inside names differ by shell: POSIX closes, escapes and reopens, PowerShell doubles. For
// cmd, a percent sign is placed outside the double quotes, splitting the name into adjoining
// pieces that still form one argument.
INSTANTIATE_TEST_SUITE_P(
    Commands, FfmpegCommandFor,
    testing::Values(
        Command{"placeholders", false, false, "", "", Shell::kPosix,
                std::string("ffmpeg -i INPUT") + kVf + kAudio + " OUTPUT"},
        Command{"names quoted", false, false, "it's.mkv", "out put.mkv", Shell::kPosix,
                std::string("ffmpeg -i 'it'\\''s.mkv'") + kVf + kAudio + " 'out put.mkv'"},
        // A name that ffmpeg would take for an option; "-" (a pipe) stays as it is.
        Command{"names like options", false, false, "-i.mkv", "-y", Shell::kPosix,
                std::string("ffmpeg -i './-i.mkv'") + kVf + kAudio + " './-y'"},
        Command{"a pipe in, video alone out", false, false, "-", "/tmp/-x.y4m", Shell::kPosix,
                std::string("ffmpeg -i '-'") + kVf + " '/tmp/-x.y4m'"},
        Command{"formats of video alone, any case", false, false, "a.mkv", "dir.mkv/b.Y4M", Shell::kPosix,
                std::string("ffmpeg -i 'a.mkv'") + kVf + " 'dir.mkv/b.Y4M'"},
        Command{"raw video out", false, false, "a", "b.h264", Shell::kPosix, std::string("ffmpeg -i 'a'") + kVf + " 'b.h264'"},
        Command{"joined", true, false, "a", "b", Shell::kPosix,
                "ffmpeg -i 'a' -filter_complex '[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]' -map '[v]' "
                "-map '0:a?' -c:a copy 'b'"},
        Command{"joined, video alone out", true, false, "a", "b.y4m", Shell::kPosix,
                "ffmpeg -i 'a' -filter_complex '[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]' -map '[v]' 'b.y4m'"},
        // Variable rate: every frame with its timestamp.
        Command{"variable rate", true, true, "a", "b.mkv", Shell::kPosix,
                "ffmpeg -i 'a' -filter_complex '[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]' -map '[v]' "
                "-map '0:a?' -c:a copy -fps_mode passthrough 'b.mkv'"},
        Command{"cmd", false, false, "Movie (2001) DVD.mkv", "-film 100%.mkv", Shell::kCmd,
                "ffmpeg -i \"Movie (2001) DVD.mkv\" -vf \"bwdif=mode=send_field:parity=tff\" -map 0:v:0 "
                "-map \"0:a?\" -c:a copy \"./-film 100\"%\".mkv\""},
        Command{"cmd, joined", true, false, "", "", Shell::kCmd,
                "ffmpeg -i INPUT -filter_complex \"[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]\" -map \"[v]\" "
                "-map \"0:a?\" -c:a copy OUTPUT"},
        Command{"powershell", true, true, "it's.mkv", "b.mkv", Shell::kPowerShell,
                "ffmpeg -i 'it''s.mkv' -filter_complex '[0:v]trim=end_frame=5[r0];[r0]concat=n=1[v]' -map '[v]' "
                "-map '0:a?' -c:a copy -fps_mode passthrough 'b.mkv'"}),
    [](const testing::TestParamInfo<Command>& info) { return "case" + std::to_string(info.index); });

// The filter is not empty here, so the empty command can come only from the action.
TEST(FfmpegCommand, NoneWithoutAFilter) {
  Fix fix;
  fix.filter = "bwdif";
  for (FixAction action : {FixAction::kNothing, FixAction::kUnfixable}) {
    fix.action = action;
    EXPECT_EQ(FfmpegCommand(fix, "a", "b"), "");
  }
}

}  // namespace
