#include "tools/report/content_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/report/verdict.h"

namespace {

Segment Telecine(Cadence cadence, int phase, FieldOrder order = FieldOrder::kTopFirst) {
  Segment s;
  s.kind = ContentKind::kTelecined, s.cadence = cadence, s.phase = phase, s.order = order;
  return s;
}

// One letter per frame of a cycle: W whole, M mixed, R whole and going on.
std::string Cycle(const Segment& s, int frames) {
  std::string out;
  for (int n = 0; n < frames; ++n) {
    const Expect e = Expected(s, static_cast<uint32_t>(n));
    out += e == Expect::kWhole ? 'W' : e == Expect::kMixed ? 'M' : e == Expect::kRepeat ? 'R' : '?';
  }
  return out;
}

// The same for the field each frame shows again in the next: t, b or -.
std::string Repeats(const Segment& s, int frames) {
  std::string out;
  for (int n = 0; n < frames; ++n) {
    const Field f = RepeatedField(s, static_cast<uint32_t>(n));
    out += f == Field::kTop ? 't' : f == Field::kBottom ? 'b' : '-';
  }
  return out;
}

TEST(Expected, EachCadencesFramesFromItsLayout) {
  // Worked out by hand from the fields each film frame spans. 3:2 from its
  // first frame: AA BB BC CD DD, B's third field shown again in frame 2, D's
  // second in frame 4.
  EXPECT_EQ(Cycle(Telecine(Cadence::k32, 2), 10), "WRMMWWRMMW");
  EXPECT_EQ(Repeats(Telecine(Cadence::k32, 2), 10), "-t-b--t-b-");
  EXPECT_EQ(Repeats(Telecine(Cadence::k32, 2, FieldOrder::kBottomFirst), 5), "-b-t-");
  // The phase moves the pattern with the combed frames.
  EXPECT_EQ(Cycle(Telecine(Cadence::k32, 0), 5), "MMWWR");
  EXPECT_EQ(Cycle(Telecine(Cadence::k32, 4), 5), "MWWRM");
  // 2:3:3:2: AA BB BC CC DD.
  EXPECT_EQ(Cycle(Telecine(Cadence::k2332, 2), 5), "WRMWW");
  EXPECT_EQ(Repeats(Telecine(Cadence::k2332, 2), 5), "-tb--");
  // Shifted 2:2: every frame two film frames, each going on.
  EXPECT_EQ(Cycle(Telecine(Cadence::kShifted22, 0), 4), "MMMM");
  EXPECT_EQ(Repeats(Telecine(Cadence::kShifted22, 0), 4), "----");
  // Euro: eleven film frames of two fields, then one of three, twice.
  EXPECT_EQ(Cycle(Telecine(Cadence::kEuro, 12), 25), "WWWWWWWWWWWRMMMMMMMMMMMMW");
  EXPECT_EQ(Repeats(Telecine(Cadence::kEuro, 12), 25), "-----------t-----------b-");
}

TEST(Expected, OtherContents) {
  Segment s;
  s.kind = ContentKind::kProgressive;
  EXPECT_EQ(Expected(s, 7), Expect::kWhole);
  s.kind = ContentKind::kInterlaced;
  EXPECT_EQ(Expected(s, 7), Expect::kInterlaced);
  EXPECT_EQ(RepeatedField(s, 7), Field::kNone);
  s.kind = ContentKind::kIrregular;
  EXPECT_EQ(Expected(s, 7), Expect::kAnything);
}

TEST(Misfit, AFrameThatShowsNothingFitsEveryContent) {
  const FrameSign nothing;
  for (const Segment& r : Readings()) {
    for (uint32_t n = 0; n < 25; ++n) EXPECT_EQ(Misfit(r, n, nothing), 0.0f) << DescribeSegment(r) << " " << n;
  }
}

TEST(Misfit, SignsAgainstContentsThatCannotMakeThem) {
  const Segment film = Telecine(Cadence::k32, 2);
  Segment progressive, interlaced;
  progressive.kind = ContentKind::kProgressive;
  interlaced.kind = ContentKind::kInterlaced, interlaced.order = FieldOrder::kTopFirst;
  const FrameSign mix{Sign::kFilmMix, FieldOrder::kTopFirst};
  const FrameSign whole{Sign::kWhole};
  // Two film frames in one: right where 3:2 mixes them, wrong where its
  // frames are whole, in progressive video, or in the other field order.
  EXPECT_EQ(Misfit(film, 2, mix), 0.0f);
  EXPECT_EQ(Misfit(film, 0, mix), 1.0f);
  EXPECT_EQ(Misfit(progressive, 2, mix), 1.0f);
  EXPECT_EQ(Misfit(Telecine(Cadence::k32, 2, FieldOrder::kBottomFirst), 2, mix), 1.0f);
  // A whole frame: wrong in interlaced video; a held drawing (a little) where
  // pulldown mixes.
  EXPECT_EQ(Misfit(progressive, 2, whole), 0.0f);
  EXPECT_EQ(Misfit(interlaced, 2, whole), 1.0f);
  EXPECT_GT(Misfit(film, 2, whole), 0.0f);
  EXPECT_LT(Misfit(film, 2, whole), 0.5f);
  // A sign counts as much as the scores show it.
  const FrameSign faint{Sign::kFilmMix, FieldOrder::kTopFirst, Field::kNone, 0.25f};
  EXPECT_EQ(Misfit(film, 0, faint), 0.25f);
}

TEST(Misfit, ARepeatedFieldIsPulldowns) {
  const FrameSign top_again{Sign::kNothing, FieldOrder::kUnknown, Field::kTop};
  Segment progressive;
  progressive.kind = ContentKind::kProgressive;
  EXPECT_EQ(Misfit(Telecine(Cadence::k32, 2), 1, top_again), 0.0f);
  EXPECT_GT(Misfit(Telecine(Cadence::k32, 2), 3, top_again), 0.0f);
  EXPECT_EQ(Misfit(progressive, 1, top_again), 1.0f);
}

TEST(Misfit, AFieldPulldownRepeatsMustComeAgainWhereFieldsNearItAreCopies) {
  const Segment film = Telecine(Cadence::k32, 2);
  ASSERT_EQ(RepeatedField(film, 1), Field::kTop);
  ASSERT_EQ(RepeatedField(film, 0), Field::kNone);
  // A whole frame whose top field differs from the next frame's, its
  // bottom one a copy: measured, not set by hand.
  FrameScores f;
  f.score = {2674, 1298, 1299, 2476, 1442, 1439, 2055, 2056, 2056, 2055};
  f.score[kCtNb] = f.score[kCtCb], f.score[kNbCt] = f.score[kCbCt], f.score[kNbCb] = f.score[kCbNb];
  FrameSign plain = SignOf(JudgeFrame(f, NoiseLevelOf(1300, 2700)), f);
  EXPECT_FALSE(plain.top_may_repeat);
  EXPECT_TRUE(plain.bottom_may_repeat);
  plain.repeat_around = false;
  FrameSign near_copies = plain;
  near_copies.repeat_around = true;
  // Copies a few frames away: the cadence that repeats the top field here
  // is wrong; one that repeats nothing here, or where nothing is alike bit
  // for bit around (a lossy encoder), has nothing to say.
  EXPECT_GT(Misfit(film, 1, near_copies), Misfit(film, 1, plain));
  EXPECT_EQ(Misfit(film, 0, near_copies), Misfit(film, 0, plain));
  // The field seen again through noise or a fade, or the frame before a
  // cut: no copy was to be had.
  for (auto seen : {+[](FrameSign& s) { s.faint_repeat = Field::kTop; }, +[](FrameSign& s) { s.before_cut = true; },
                    +[](FrameSign& s) { s.top_may_repeat = true; }}) {
    FrameSign a = plain, b = near_copies;
    seen(a), seen(b);
    EXPECT_EQ(Misfit(film, 1, b), Misfit(film, 1, a));
  }
}

TEST(SignOf, APairOfFieldsAFrameApartClearlyCloserIsAFaintRepeat) {
  // A whole frame, its links lifted by a fade; the top fields a frame apart
  // score well under the bottom ones, alike in both placements.
  FrameScores f;
  f.score = {100, 900, 900, 150, 900, 900, 700, 900, 900, 700};
  const FrameSign faint = SignOf(JudgeFrame(f, NoiseLevelOf(100, 900)), f);
  EXPECT_EQ(faint.repeated, Field::kNone);
  EXPECT_EQ(faint.faint_repeat, Field::kTop);
  // Pulldown's repeat where the reading expects it; video cannot make one.
  Segment progressive;
  progressive.kind = ContentKind::kProgressive;
  const Segment film = Telecine(Cadence::k32, 2);
  ASSERT_EQ(RepeatedField(film, 1), Field::kTop);
  FrameSign plain = faint;
  plain.faint_repeat = Field::kNone;
  EXPECT_EQ(Misfit(film, 1, faint), Misfit(film, 1, plain));
  EXPECT_GT(Misfit(film, 0, faint), Misfit(film, 0, plain));
  EXPECT_GT(Misfit(progressive, 1, faint), Misfit(film, 0, faint));
  // Both pairs alike, or the closer one unlike in its two placements: none.
  f.score[kCtNt] = f.score[kNtCt] = 880;
  EXPECT_EQ(SignOf(JudgeFrame(f, NoiseLevelOf(100, 900)), f).faint_repeat, Field::kNone);
  f.score[kCtNt] = 500, f.score[kNtCt] = 700;
  EXPECT_EQ(SignOf(JudgeFrame(f, NoiseLevelOf(100, 900)), f).faint_repeat, Field::kNone);
}

TEST(MarkHolds, APictureHeldInAnotherSceneIsNotHeldAround) {
  // Frame 2 holds its picture (its own weave and both links alike bit for
  // bit); a cut after frame 3; frame 5, two frames past the cut, repeats a
  // field. The held picture is the other scene's.
  std::vector<FrameScores> frames(10);
  for (uint32_t n = 0; n < frames.size(); ++n) {
    frames[n].frame = n;
    frames[n].score = {300 + n, 900, 910, 320, 905, 915, 700, 710, 720, 730};
  }
  frames[2].score[kCtNb] = frames[2].score[kNtCb] = frames[2].score[kCtCb];
  std::vector<bool> cut_after(frames.size(), false);
  cut_after[3] = true;
  std::vector<FrameSign> signs(frames.size());
  MarkHolds(frames, cut_after, signs);
  EXPECT_FALSE(signs[1].nothing_held_around);
  EXPECT_FALSE(signs[3].nothing_held_around);
  EXPECT_TRUE(signs[5].nothing_held_around);
  // Without the cut it is held around.
  cut_after[3] = false;
  MarkHolds(frames, cut_after, signs);
  EXPECT_FALSE(signs[5].nothing_held_around);
}

TEST(BlockSign, ARegionsPairsOfFieldsSayNothingOfTheFramesRepeats) {
  // The sum of a few blocks of grain sets one pair of fields apart by
  // chance far more often than a frame's totals do.
  FrameBlocks blocks;
  BlockScores b;
  b.score = {100, 900, 900, 150, 900, 900, 700, 900, 900, 700};
  blocks.blocks = {b};
  const FrameSign sign = BlockSign(blocks);
  ASSERT_NE(sign.sign, Sign::kNothing);
  EXPECT_EQ(sign.faint_repeat, Field::kNone);
}

TEST(SignBeforeCut, OnlyItsOwnWeaveSaysAnything) {
  // The next frame is of another scene: a whole frame there is a film frame
  // that ends at the cut, wherever pulldown would have shown it again; a
  // frame that combs by itself mixes two pictures.
  FrameVerdict whole, combed;
  combed.above_clean = true;
  const Segment film = Telecine(Cadence::k32, 2);
  const FrameSign w = SignBeforeCut(whole), c = SignBeforeCut(combed);
  EXPECT_EQ(Misfit(film, 0, w), 0.0f);  // W
  EXPECT_EQ(Misfit(film, 1, w), 0.0f);  // R: its third field lay past the cut
  EXPECT_GT(Misfit(film, 2, w), 0.0f);  // M
  EXPECT_GT(Misfit(film, 0, c), Misfit(film, 2, c));
  Segment progressive;
  progressive.kind = ContentKind::kProgressive;
  EXPECT_EQ(Misfit(progressive, 0, w), 0.0f);
  EXPECT_GT(Misfit(progressive, 0, c), Misfit(film, 2, c));
}

TEST(Readings, EveryContentOnce) {
  // Progressive, interlaced twice, each cadence's phases in both orders,
  // irregular.
  EXPECT_EQ(Readings().size(), 1u + 2u + 2u * (5 + 5 + 25 + 1) + 1u);
  EXPECT_EQ(Readings().front().kind, ContentKind::kProgressive);
  EXPECT_EQ(Readings().back().kind, ContentKind::kIrregular);
}

}  // namespace
