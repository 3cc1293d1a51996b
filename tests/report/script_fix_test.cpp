/*
 * Compares the AviSynth and VapourSynth scripts suggested for a clip, character for character.
 * Each test builds a ClipAnalysis by hand with Range and Clip, passes it to SuggestFix, then gives
 * the fix and the same analysis to a script writer. An empty script means there is none to offer,
 * and AvisynthNone may then tell why.
 */
#include "tools/report/script_fix.h"

#include <gtest/gtest.h>

namespace {

// Both ends are included, so Range(0, 59) is 60 frames; the defaults suit progressive and still
// ranges, which need no order, phase or cadence.
Segment Range(uint32_t first, uint32_t last, ContentKind kind, FieldOrder order = FieldOrder::kUnknown, int phase = 0,
              Cadence cadence = Cadence::k32) {
  Segment s;
  s.first = first, s.last = last, s.kind = kind, s.order = order, s.phase = phase, s.cadence = cadence;
  return s;
}

ClipAnalysis Clip(std::vector<Segment> ranges) {
  ClipAnalysis a;
  a.segments = std::move(ranges);
  return a;
}

TEST(AvisynthFix, TelecineByFieldSelectionOnLast) {
  // DoubleWeave's frame k joins fields k and k + 1, so five frames give ten weaves. With phase 2,
  // frames 2 and 3 are combed: 0, 2 and 8 are the clean frames, and 5 joins the second field of
  // frame 2 to the first of frame 3. The Trim drops the last weave, which has no following field.
  const ClipAnalysis a = Clip({Range(0, 99, ContentKind::kTelecined, FieldOrder::kTopFirst, 2)});
  EXPECT_EQ(AvisynthFix(SuggestFix(a), a),
            "AssumeTFF().SeparateFields().DoubleWeave().Trim(0, -(2 * FrameCount - 1)).SelectEvery(10, 0, 2, 5, 8)\n");
  // Every frame is mixed here, so only the odd weaves, across neighbouring frames, are kept and
  // the rate stays the same.
  const ClipAnalysis b = Clip({Range(0, 99, ContentKind::kTelecined, FieldOrder::kBottomFirst, 0,
                                     Cadence::kShifted22)});
  EXPECT_EQ(AvisynthFix(SuggestFix(b), b),
            "AssumeBFF().SeparateFields().DoubleWeave().Trim(0, -(2 * FrameCount - 1)).SelectEvery(2, 1)\n");
}

TEST(AvisynthFix, InterlacedGetsBobAtTheFieldRate) {
  const ClipAnalysis a = Clip({Range(0, 99, ContentKind::kInterlaced, FieldOrder::kBottomFirst)});
  EXPECT_EQ(AvisynthFix(SuggestFix(a), a), "AssumeBFF().Bob()\n");
}

TEST(AvisynthFix, RangesCutFromLastAndJoined) {
  // The pieces must share one rate, so the interlaced and still ranges also drop to four frames in
  // five. Offsets count from the start of each piece: 119 mod 5 is 4, so in r2 the combed frames
  // are its 3 and 4, and 7 replaces 5.
  const ClipAnalysis a = Clip({Range(0, 59, ContentKind::kTelecined, FieldOrder::kTopFirst, 2),
                               Range(60, 118, ContentKind::kInterlaced, FieldOrder::kTopFirst),
                               Range(119, 178, ContentKind::kTelecined, FieldOrder::kTopFirst, 2),
                               Range(179, 200, ContentKind::kStill)});
  EXPECT_EQ(AvisynthFix(SuggestFix(a), a),
            "r0 = Trim(0, -60).AssumeTFF().SeparateFields().DoubleWeave().Trim(0, -(2 * 60 - 1))"
            ".SelectEvery(10, 0, 2, 5, 8)\n"
            "r1 = Trim(60, -59).AssumeTFF().Bob().SelectEven().SelectEvery(5, 0, 1, 2, 3)\n"
            "r2 = Trim(119, -60).AssumeTFF().SeparateFields().DoubleWeave().Trim(0, -(2 * 60 - 1))"
            ".SelectEvery(10, 0, 2, 4, 7)\n"
            "r3 = Trim(179, 0).SelectEvery(5, 0, 1, 2, 3)\n"
            "r0 ++ r1 ++ r2 ++ r3\n");
  // The last piece runs to the clip's end, so its length is FrameCount - 30, not the 29 frames
  // analysed.
  const ClipAnalysis b = Clip({Range(0, 29, ContentKind::kProgressive),
                               Range(30, 58, ContentKind::kTelecined, FieldOrder::kBottomFirst, 2, Cadence::kShifted22)});
  EXPECT_EQ(AvisynthFix(SuggestFix(b), b),
            "r0 = Trim(0, -30)\n"
            "r1 = Trim(30, 0).AssumeBFF().SeparateFields().DoubleWeave().Trim(0, -(2 * (FrameCount - 30) - 1))"
            ".SelectEvery(2, 1)\n"
            "r0 ++ r1\n");
}

TEST(AvisynthFix, NoneForAVariableRateOrWithoutAFilter) {
  // Progressive keeps every frame while 3:2 keeps four in five, so no single rate fits and a
  // reason is given. A progressive clip needs no filter, so its reason is empty too.
  const ClipAnalysis a = Clip({Range(0, 49, ContentKind::kProgressive),
                               Range(50, 99, ContentKind::kTelecined, FieldOrder::kTopFirst, 2)});
  const Fix fix = SuggestFix(a);
  EXPECT_EQ(AvisynthFix(fix, a), "");
  EXPECT_NE(AvisynthNone(fix).find("one frame rate"), std::string::npos);
  const ClipAnalysis p = Clip({Range(0, 49, ContentKind::kProgressive)});
  EXPECT_EQ(AvisynthFix(SuggestFix(p), p), "");
  EXPECT_EQ(AvisynthNone(SuggestFix(p)), "");
  EXPECT_EQ(VapourSynthFix(SuggestFix(p), p), "");
}

TEST(VapourSynthFix, TelecineWithStdFilters) {
  // Twenty-five frames are 50 fields. Frames 0 to 11 give offsets 0 to 22, the mixed frames 12 to
  // 23 give the odd ones from 25 to 45, and frame 24 gives 48: 24 in all.
  const ClipAnalysis a = Clip({Range(0, 99, ContentKind::kTelecined, FieldOrder::kBottomFirst, 12, Cadence::kEuro)});
  EXPECT_EQ(VapourSynthFix(SuggestFix(a), a),
            "clip = core.std.SeparateFields(clip, tff=False)\n"
            "clip = core.std.DoubleWeave(clip, tff=False)[:-1]\n"
            "clip = core.std.SelectEvery(clip, cycle=50, offsets=[0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 27, "
            "29, 31, 33, 35, 37, 39, 41, 43, 45, 48])\n"
            "clip = core.std.SetFieldBased(clip, 0)\n");
}

TEST(VapourSynthFix, InterlacedSaysWhatToPlugIn) {
  const ClipAnalysis a = Clip({Range(0, 99, ContentKind::kInterlaced, FieldOrder::kTopFirst)});
  EXPECT_EQ(VapourSynthFix(SuggestFix(a), a),
            "clip = core.std.SetFieldBased(clip, 2)  # interlaced, top field first: put your deinterlacer here (std "
            "has none), at the field rate (a frame per field)\n");
}

TEST(VapourSynthFix, PiecesSplicedWithTheirOwnRatesWhenVariable) {
  // The ranges that get no AviSynth script above do get one here, each piece at its own rate.
  // Python slices leave out their end, so last frame 49 becomes 50.
  const ClipAnalysis a = Clip({Range(0, 49, ContentKind::kProgressive),
                               Range(50, 99, ContentKind::kTelecined, FieldOrder::kTopFirst, 2)});
  EXPECT_EQ(VapourSynthFix(SuggestFix(a), a),
            "r0 = clip[0:50]\n"
            "r1 = clip[50:]\n"
            "r1 = core.std.SeparateFields(r1, tff=True)\n"
            "r1 = core.std.DoubleWeave(r1, tff=True)[:-1]\n"
            "r1 = core.std.SelectEvery(r1, cycle=10, offsets=[0, 2, 5, 8])\n"
            "clip = core.std.Splice([r0, r1], mismatch=True)\n"
            "clip = core.std.SetFieldBased(clip, 0)\n");
}

}  // namespace
