#include "tools/report/content_model.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "tools/report/scene_cuts.h"

namespace {

// Irregular content fits anything, each frame that shows something at
// this price: a reading whose frames misfit more often than this loses
// to it.
constexpr float kIrregularPrice = 0.4f;
constexpr float kFaintIrregularPrice = 0.1f;

// A still of new fields in a pulldown range: a stretch of them at a
// range's end longer than about seventeen frames (a change's price) goes to
// a still range of its own rather than be taken apart field by field as
// film; in interlaced video it weighs a little too.
constexpr float kStillAsFilmPrice = 0.15f;
constexpr float kStillAsInterlacedPrice = 0.05f;

// A frame that pulldown mixes showing one picture that goes on into the
// next frame: a drawing held, which is less likely than one that moves.
constexpr float kHeldPrice = 0.25f;
// ... and of a flat picture (FrameSign::flat): two film frames of it weave
// as one, so a fade out of black or into it leaves the mixed frames whole.
constexpr float kFlatHeldPrice = 0.05f;
// A frame's own weave at most this is nothing of its own.
constexpr uint32_t kFlatScore = 8;

// Where between its links the own weave of a frame that mixes two film
// frames lies at least (FrameSign::between): no, one and two film frames
// apart make a third of the way, or more.
constexpr float kMixedBetween = 0.3f;

// Two instants' sign where a whole picture is expected: what a slow
// vertical move makes of whole frames.
constexpr float kSlidingPrice = 0.3f;

// A frame's own weave above both links with neither the better, where it
// is expected whole or to mix: nothing of which picture is where.
constexpr float kUnorderedMismatchPrice = 0.2f;

// A frame that pulldown mixes seen as a whole picture, its link the better
// one: what a fade does where the motion is slight.
constexpr float kFadedMixPrice = 0.5f;

// Blocks: the margin of a block's weaves, a share of its clean weave (and
// at least a few), the least weight of a sign that counts, and how much a
// block's sign counts beside a frame's own.
constexpr float kBlockMargin = 0.08f;
constexpr uint32_t kBlockMarginMin = 8;
constexpr float kClearBlock = 0.05f;
constexpr float kBlockWeight = 0.7f;
// A block is of the region that moves while its spread is at least this
// share of the strongest block's.
constexpr uint32_t kRegionShare = 4;

// A field woven with its repeat a line apart scores under the other
// field's weave with its successor by this factor or more.
constexpr uint64_t kNearRepeat = 2;

// A repeated field where a reading expects none: only a held drawing makes
// one there (its film frames' fields alike), which happens where drawings
// are held bit for bit; where no picture is, it cannot.
constexpr float kUnexpectedRepeatPrice = 0.1f;
constexpr float kImpossibleRepeatPrice = 0.5f;
// Through an encoder no held picture is alike bit for bit; a repeat seen
// through its noise may be a held drawing's as well as pulldown's.
constexpr float kUnexpectedNearRepeatPrice = 0.25f;
// A field shown again only faintly (FrameSign::faint_repeat): the pair of
// fields a frame apart that holds it scores under the other pair by an
// eighth and a few at least; where no reading expects it, video cannot
// make it, a held drawing can.
constexpr uint64_t kFaintMargin = 8;
constexpr float kFaintRepeatAsVideoPrice = 0.5f;
constexpr float kUnexpectedFaintRepeatPrice = 0.1f;
// A field the cadence repeats that does not come again, where fields near
// it come again bit for bit (FrameSign::top_may_repeat).
constexpr float kMissingRepeatPrice = 0.3f;
// What the frame before a cut shows counts this much of a sign.
constexpr float kBeforeCutWeight = 0.5f;

// How far around a frame a held picture makes held fields likely.
constexpr size_t kHoldsAround = 6;

// One frame of a cadence's cycle: what its fields are, and which of them
// (first or second in time) the next frame shows again.
struct CycleFrame {
  Expect type;
  bool first_repeats, second_repeats;
};

// The frames of one cycle of `cadence`, counted from the cycle's first
// frame at its reference phase: film ids of the fields in time order, from
// the layout, then each frame's two fields and the next frame's two.
std::vector<CycleFrame> CycleFrames(Cadence cadence) {
  const CadenceInfo& c = InfoOf(cadence);
  std::vector<int> film_of_field;
  for (int film = 0; static_cast<int>(film_of_field.size()) < 2 * c.period + 4 + c.field_shift; ++film) {
    const int fields = c.fields_per_film[static_cast<size_t>(film) % c.fields_per_film.size()];
    for (int k = 0; k < fields; ++k) film_of_field.push_back(film);
  }
  std::vector<CycleFrame> frames;
  for (int q = 0; q < c.period; ++q) {
    const size_t first = static_cast<size_t>(2 * q + c.field_shift);
    const int a = film_of_field[first], b = film_of_field[first + 1];
    const int next_a = film_of_field[first + 2], next_b = film_of_field[first + 3];
    frames.push_back({a != b ? Expect::kMixed : next_a == b ? Expect::kRepeat : Expect::kWhole, next_a == a,
                      next_b == b});
  }
  return frames;
}

const CycleFrame& CycleFrameOf(const Segment& s, uint32_t frame) {
  static const std::array<std::vector<CycleFrame>, 4> cycles{CycleFrames(Cadence::k32), CycleFrames(Cadence::k2332),
                                                             CycleFrames(Cadence::kEuro),
                                                             CycleFrames(Cadence::kShifted22)};
  const CadenceInfo& c = InfoOf(s.cadence);
  const auto period = static_cast<uint64_t>(c.period);
  const uint64_t at = (uint64_t{frame} + 2 * period - static_cast<uint64_t>(s.phase) % period +
                       static_cast<uint64_t>(c.reference_phase)) % period;
  return cycles[static_cast<size_t>(s.cadence)][at];
}

}  // namespace

bool ComesAgainBitForBit(const FrameScores& f, Field field) {
  const auto& s = f.score;
  return field == Field::kTop ? s[kCtCb] == s[kNtCb] && s[kCbCt] == s[kCbNt] && s[kCtNt] == s[kNtCt]
                              : s[kCtCb] == s[kCtNb] && s[kCbCt] == s[kNbCt] && s[kCbNb] == s[kNbCb];
}

namespace {

// The field that comes again in the next frame, from the scores alone: the
// frame's own weaves and those with that field of the next frame alike bit
// for bit, and that field woven with itself a line apart alike in both
// placements and clearly below the other field woven with its successor
// (small scores of smooth pictures can meet by chance; a field over itself
// stays low).
Field RepeatSeen(const FrameScores& f, bool& near_only) {
  near_only = false;
  const auto& s = f.score;
  auto below = [](uint64_t self, uint64_t a, uint64_t b) { return std::min(a, b) * 4 > self * 5 + 16; };
  bool top = ComesAgainBitForBit(f, Field::kTop) && below(s[kCtNt], s[kCbNb], s[kNbCb]);
  bool bottom = ComesAgainBitForBit(f, Field::kBottom) && below(s[kCbNb], s[kCtNt], s[kNtCt]);
  if (!top && !bottom) {
    // Through an encoder a repeated field comes back with noise of its own:
    // then woven with itself a line apart it still scores alike in both
    // placements and far below the other field woven with its successor
    // (in video both pairs of fields a frame apart moved alike).
    auto near = [](uint64_t a, uint64_t b, uint64_t x, uint64_t y) {
      const uint64_t self = std::max(a, b), other = std::min(x, y);
      return self * kNearRepeat < other && (a > b ? a - b : b - a) * 8 <= self + 16;
    };
    top = near(s[kCtNt], s[kNtCt], s[kCbNb], s[kNbCb]);
    bottom = near(s[kCbNb], s[kNbCb], s[kCtNt], s[kNtCt]);
    near_only = true;
  }
  if (top == bottom) return Field::kNone;
  return top ? Field::kTop : Field::kBottom;
}

// The field that comes again in the next frame only faintly: the pair of
// fields a frame apart that holds it clearly below the other pair, and
// alike in both placements (FrameSign::faint_repeat).
Field FaintRepeatSeen(const FrameScores& f) {
  const auto& s = f.score;
  const uint64_t top = std::max(s[kCtNt], s[kNtCt]), bottom = std::max(s[kCbNb], s[kNbCb]);
  auto alike = [](uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) * 8 <= std::max(a, b) + 16; };
  auto below = [](uint64_t low, uint64_t high) { return high * 8 > low * 9 + 8 * kFaintMargin; };
  if (below(top, bottom) && alike(s[kCtNt], s[kNtCt])) return Field::kTop;
  if (below(bottom, top) && alike(s[kCbNb], s[kNbCb])) return Field::kBottom;
  return Field::kNone;
}

}  // namespace

namespace {

// A frame's sign from its verdict, its repeated field given.
FrameSign PictureSign(const FrameVerdict& v, const FrameScores& f, Field repeated);

}  // namespace

float BetweenLinks(const FrameScores& f, FieldOrder order) {
  const double in = f.score[kCtCb];
  const double link = f.score[order == FieldOrder::kTopFirst ? kNtCb : kCtNb];
  const double other = f.score[order == FieldOrder::kTopFirst ? kCtNb : kNtCb];
  if (other <= link) return 0;
  return static_cast<float>(std::clamp((in - link) / (other - link), -4.0, 4.0));
}

FrameSign SignOf(const FrameVerdict& v, const FrameScores& f) {
  bool near = false;
  const Field repeated = RepeatSeen(f, near);
  FrameSign sign = PictureSign(v, f, repeated);
  sign.near_repeat = near && repeated != Field::kNone;
  // Over a still picture grain alone sets the two pairs apart now and then.
  if (repeated == Field::kNone && sign.sign != Sign::kNothing && sign.sign != Sign::kStill) {
    sign.faint_repeat = FaintRepeatSeen(f);
  }
  sign.top_may_repeat = ComesAgainBitForBit(f, Field::kTop);
  sign.bottom_may_repeat = ComesAgainBitForBit(f, Field::kBottom);
  sign.flat = f.score[kCtCb] <= kFlatScore;
  const uint32_t top_link = f.score[kNtCb], bottom_link = f.score[kCtNb];
  sign.links_alike = (top_link > bottom_link ? top_link - bottom_link : bottom_link - top_link) * 16 <=
                     std::max(top_link, bottom_link);
  return sign;
}

namespace {

FrameSign PictureSign(const FrameVerdict& v, const FrameScores& f, Field repeated) {
  if (v.mismatched) return {v.two_pictures ? Sign::kFilmMix : Sign::kMix, v.order, repeated, v.strength};
  if (v.two_instants) return {Sign::kTwoInstants, v.link, repeated, v.strength, BetweenLinks(f, v.link)};
  if (v.clean && v.link != FieldOrder::kUnknown) return {Sign::kWholeOneSided, v.link, repeated, v.strength};
  if (v.clean) return {Sign::kWhole, FieldOrder::kUnknown, repeated, v.strength};
  // Film's held fields make weaves alike bit for bit: a field repeated, or
  // the frame and both links one picture.
  const bool alike = v.repeats || repeated != Field::kNone ||
                     (f.score[kCtCb] == f.score[kNtCb] && f.score[kCtCb] == f.score[kCtNb]);
  return {alike ? Sign::kNothing : Sign::kStill, FieldOrder::kUnknown, repeated};
}

}  // namespace

FrameSign SignBeforeCut(const FrameVerdict& v) {
  FrameSign sign;
  sign.sign = v.above_clean ? Sign::kMix : Sign::kWhole;
  sign.weight = kBeforeCutWeight;
  sign.before_cut = true;
  return sign;
}

void MarkHolds(const std::vector<FrameScores>& frames, const std::vector<bool>& cut_after,
               std::vector<FrameSign>& signs) {
  // A frame whose own weave and both links are alike bit for bit: the next
  // frame is the same picture.
  std::vector<size_t> held;
  for (size_t n = 0; n < frames.size(); ++n) {
    const auto& s = frames[n].score;
    if (s[kCtCb] == s[kNtCb] && s[kCtCb] == s[kCtNb]) held.push_back(n);
  }
  // Only in the frame's own scene: another scene's still (a fade's black
  // frames) says nothing of how this one's drawings are held.
  const std::vector<Scene> scenes = ScenesOf(cut_after);
  std::vector<size_t> scene(signs.size(), 0);
  for (size_t k = 0; k < scenes.size(); ++k) {
    for (size_t n = scenes[k].begin; n < scenes[k].end; ++n) scene[n] = k;
  }
  size_t next = 0;
  for (size_t n = 0; n < signs.size(); ++n) {
    while (next < held.size() && (held[next] + kHoldsAround < n || scene[held[next]] < scene[n])) ++next;
    signs[n].nothing_held_around =
        next == held.size() || held[next] > n + kHoldsAround || scene[held[next]] != scene[n];
  }
  // Film's grain comes again with its repeated field: a still of new fields
  // a few frames from a field repeated bit for bit may be grain over a still
  // picture on film (FrameSign::repeat_around).
  std::vector<size_t> repeats;
  for (size_t n = 0; n < signs.size(); ++n) {
    if (signs[n].repeated != Field::kNone && !signs[n].near_repeat) repeats.push_back(n);
  }
  for (size_t n = 0, r = 0; n < signs.size(); ++n) {
    while (r < repeats.size() && repeats[r] + kHoldsAround < n) ++r;
    signs[n].repeat_around = r < repeats.size() && repeats[r] <= n + kHoldsAround;
  }
  // Through a lossy encoder nothing is alike bit for bit, film's held
  // fields neither: in a scene where nothing is, a still's new fields say
  // nothing against film. (A flat picture's small sums can still meet by
  // chance in another scene.)
  size_t h = 0;
  for (const auto& [begin, end] : scenes) {
    while (h < held.size() && held[h] < begin) ++h;
    const bool exact = (h < held.size() && held[h] < end) ||
                       std::any_of(signs.begin() + static_cast<ptrdiff_t>(begin),
                                   signs.begin() + static_cast<ptrdiff_t>(end),
                                   [](const FrameSign& s) { return s.repeated != Field::kNone && !s.near_repeat; });
    if (exact) continue;
    for (size_t n = begin; n < end; ++n) {
      if (signs[n].sign == Sign::kStill) signs[n].sign = Sign::kNothing;
    }
  }
}

void ClearFaintRepeatRuns(std::vector<FrameSign>& signs) {
  for (size_t begin = 0, end = 0; begin < signs.size(); begin = std::max(end, begin + 1)) {
    end = begin;
    while (end < signs.size() && signs[end].faint_repeat != Field::kNone) ++end;
    if (end - begin < 3) continue;
    for (size_t n = begin; n < end; ++n) signs[n].faint_repeat = Field::kNone;
  }
}

namespace {

// The largest difference between two weaves that a still picture makes
// alike (as the blocks are chosen): the frame's own and its links, the same
// swapped, and each pair of fields a frame apart in its two placements.
uint32_t StillSpread(const std::array<uint32_t, kColumns>& s) {
  uint32_t spread = 0;
  auto within = [&](std::initializer_list<int> group) {
    uint32_t lo = UINT32_MAX, hi = 0;
    for (int c : group) lo = std::min(lo, s[static_cast<size_t>(c)]), hi = std::max(hi, s[static_cast<size_t>(c)]);
    spread = std::max(spread, hi - lo);
  };
  within({kCtCb, kCtNb, kNtCb});
  within({kCbCt, kCbNt, kNbCt});
  within({kCtNt, kNtCt});
  within({kNbCb, kCbNb});
  return spread;
}

}  // namespace

FrameSign BlockSign(const FrameBlocks& blocks) {
  if (blocks.blocks.empty()) return {};
  // The blocks together: the region where something moves. One block may
  // hold a small thing in one field and not in the next; their sum holds it
  // in every field. Blocks that differ far less than the strongest (a still
  // region's grain, kept where nothing else moves) would drown it again.
  std::vector<uint32_t> spread;
  for (const BlockScores& b : blocks.blocks) spread.push_back(StillSpread(b.score));
  const uint32_t strongest = *std::max_element(spread.begin(), spread.end());
  FrameScores f;
  f.frame = blocks.frame;
  for (size_t k = 0; k < blocks.blocks.size(); ++k) {
    if (spread[k] * kRegionShare < strongest) continue;
    for (size_t c = 0; c < f.score.size(); ++c) f.score[c] += blocks.blocks[k].score[c];
  }
  // A block's scores are a few hundred samples' sums, where grain alone
  // moves a weave by a fifth or more, four blocks' by a tenth or more: only
  // what clears that counts.
  const uint32_t clean = std::min({f.score[kCtCb], f.score[kNtCb], f.score[kCtNb]});
  NoiseLevel noise;
  noise.clean = clean;
  noise.floor = 0;
  noise.margin = std::max<uint32_t>(kBlockMarginMin, static_cast<uint32_t>(static_cast<float>(clean) * kBlockMargin));
  FrameSign sign = SignOf(JudgeFrame(f, noise), f);
  if (sign.sign == Sign::kNothing || sign.sign == Sign::kStill || sign.weight < kClearBlock) return {};
  sign.weight *= kBlockWeight;
  // A region's fields alike say nothing of the frame's.
  sign.repeated = sign.faint_repeat = Field::kNone;
  sign.flat = false;
  return sign;
}

namespace {

Expect ExpectedOf(ContentKind kind, const CycleFrame* telecined) {
  switch (kind) {
    case ContentKind::kProgressive:
    case ContentKind::kStill: return Expect::kWhole;
    case ContentKind::kInterlaced: return Expect::kInterlaced;
    case ContentKind::kIrregular: return Expect::kAnything;
    case ContentKind::kTelecined: break;
  }
  return telecined->type;
}

Field RepeatOf(const CycleFrame& c, FieldOrder order) {
  const bool top_first = order == FieldOrder::kTopFirst;
  if (c.first_repeats) return top_first ? Field::kTop : Field::kBottom;
  if (c.second_repeats) return top_first ? Field::kBottom : Field::kTop;
  return Field::kNone;
}

}  // namespace

Expect Expected(const Segment& s, uint32_t frame) {
  return ExpectedOf(s.kind, s.kind == ContentKind::kTelecined ? &CycleFrameOf(s, frame) : nullptr);
}

Field RepeatedField(const Segment& s, uint32_t frame) {
  if (s.kind != ContentKind::kTelecined) return Field::kNone;
  return RepeatOf(CycleFrameOf(s, frame), s.order);
}

namespace {

// What the sign's picture says, its repeated field aside (`e`: what the
// content expects of the frame; `repeat`: the field it shows again in the
// next frame).
float PictureMisfit(const Segment& content, const FrameSign& s, Expect e, Field repeat);

}  // namespace

float Misfit(const Segment& content, uint32_t frame, const FrameSign& s) {
  // The cadence's place of the frame, looked up once and only where
  // something depends on it.
  const bool shows = s.sign != Sign::kNothing && s.sign != Sign::kStill;
  const CycleFrame* cycle = content.kind == ContentKind::kTelecined &&
                                    (shows || s.repeated != Field::kNone || s.faint_repeat != Field::kNone ||
                                     s.repeat_around)
                                ? &CycleFrameOf(content, frame)
                                : nullptr;
  const Field repeat = cycle ? RepeatOf(*cycle, content.order) : Field::kNone;
  const Expect e = content.kind != ContentKind::kTelecined || cycle ? ExpectedOf(content.kind, cycle) : Expect::kAnything;
  float misfit = PictureMisfit(content, s, e, repeat);
  if (s.sign != Sign::kStill) misfit *= s.weight;
  if (s.repeated != Field::kNone) {
    // Only pulldown shows a field again bit for bit while the other changes.
    // A repeat seen through an encoder's noise may be a held drawing's
    // however the scores around look.
    if (content.kind != ContentKind::kTelecined) {
      misfit += content.kind == ContentKind::kIrregular ? kIrregularPrice : s.near_repeat ? 0.5f : 1.0f;
    } else if (repeat != s.repeated) {
      misfit += s.near_repeat           ? kUnexpectedNearRepeatPrice
                : s.nothing_held_around ? kImpossibleRepeatPrice
                                        : kUnexpectedRepeatPrice;
    }
  } else if (s.faint_repeat != Field::kNone) {
    if (content.kind == ContentKind::kProgressive || content.kind == ContentKind::kInterlaced ||
        content.kind == ContentKind::kStill) {
      misfit += kFaintRepeatAsVideoPrice;
    } else if (content.kind == ContentKind::kTelecined && repeat != s.faint_repeat) {
      misfit += kUnexpectedFaintRepeatPrice;
    }
  }
  // Pulldown copies its repeated field: where fields come again bit for bit
  // a few frames away (a lossless source, soft pulldown decoded), one the
  // cadence repeats that does not come again, not even through noise or a
  // fade, is misplaced.
  if (s.repeat_around && repeat != Field::kNone && !s.before_cut) {
    const bool may_repeat = repeat == Field::kTop ? s.top_may_repeat : s.bottom_may_repeat;
    if (repeat != s.repeated && repeat != s.faint_repeat && !may_repeat) {
      misfit += kMissingRepeatPrice;
    }
  }
  return misfit;
}

namespace {

float PictureMisfit(const Segment& content, const FrameSign& s, Expect e, Field repeat) {
  if (s.sign == Sign::kNothing) return 0;
  if (s.sign == Sign::kStill) {
    // Over a still picture grain makes faint signs of every kind; a still
    // is better left as it is than deinterlaced or taken apart as film.
    // On film the grain comes again where a field does: a still of new
    // fields near a field repeated bit for bit says against film only where
    // the cadence repeats one.
    if (content.kind == ContentKind::kTelecined && s.repeat_around) {
      return repeat != Field::kNone ? kStillAsFilmPrice : 0.0f;
    }
    return content.kind == ContentKind::kTelecined    ? kStillAsFilmPrice
           : content.kind == ContentKind::kInterlaced ? kStillAsInterlacedPrice
                                                      : 0.0f;
  }
  const FieldOrder order = content.order;
  // Irregular combing has to show: a faint sign (grain over a still makes
  // faint signs of every kind) costs it more than a clear one.
  if (e == Expect::kAnything) return kIrregularPrice + kFaintIrregularPrice * (1 - s.weight) / std::max(s.weight, 0.01f);
  if (s.sign == Sign::kWhole) {
    // In pulldown a whole frame where it mixes two film frames, or whose
    // film frame goes on, is a held picture the next frame changes: held,
    // then faded (a fade at the video rate changes every frame), or a
    // drawing held in the mixed frame.
    // Before a cut a film frame does not go on: the next frame is of
    // another scene.
    if (e == Expect::kWhole || (e == Expect::kRepeat && s.before_cut)) return 0;
    if (e != Expect::kMixed && e != Expect::kRepeat) return 1.0f;
    return s.flat ? kFlatHeldPrice : kHeldPrice;
  }
  if (s.sign == Sign::kWholeOneSided) {
    // A whole picture with one link the better: a fade changes the
    // brightness from frame to frame and so lifts a repeated field's link,
    // or a mixed frame's, above the frame's own weave; a slide or fine
    // detail moving makes one link better in whole frames; a camera's
    // interlaced frames can weave cleaner than their link.
    if (e == Expect::kWhole) return kSlidingPrice;
    if (s.order != order) return 1;
    return e == Expect::kMixed ? kFadedMixPrice : kSlidingPrice;
  }
  // Whole frames moving up or down by a fraction of a line make one link
  // fit better than the other, in turns as the lines pass: two instants'
  // sign says little against a whole picture.
  // A mismatch whose links score alike says little against one either:
  // two pictures in one frame make one link join one of them. Detail at the
  // line rate makes it of a whole frame, whose own fields woven in place
  // comb more than fields of two pictures a little apart, either way.
  if (e == Expect::kWhole) {
    if (s.sign != Sign::kTwoInstants && s.order == FieldOrder::kUnknown && s.links_alike && !s.before_cut) {
      return kUnorderedMismatchPrice;
    }
    return s.sign == Sign::kTwoInstants ? kSlidingPrice : 1.0f;
  }
  // A sign with a link: of the other field order it fits nothing here; a
  // mismatch with neither link clearly better says little of either.
  if (s.order == FieldOrder::kUnknown) return e == Expect::kRepeat ? 0.7f : kUnorderedMismatchPrice;
  if (s.order != order) {
    // A field repeated bit for bit where the cadence repeats one makes the
    // cadence's link the frame's own weave: only the other link is better,
    // as detail at the line rate makes it of a whole frame's own weave.
    const bool copy_in_place = s.repeated != Field::kNone && !s.near_repeat && repeat == s.repeated;
    return copy_in_place && s.sign != Sign::kTwoInstants ? kUnorderedMismatchPrice : 1.0f;
  }
  switch (e) {
    case Expect::kMixed:
      // A held drawing leaves the mixed frame one picture, going on into
      // the next: two instants' sign, or none. Less often than a drawing
      // that moves, or every frame of interlaced video would fit 2:2. A
      // slow move mixes a little: its own weave some way towards the other
      // link, where a held drawing's is at the link's.
      if (s.sign == Sign::kTwoInstants) return kHeldPrice * std::clamp(1.0f - s.between / kMixedBetween, 0.0f, 1.0f);
      return s.sign == Sign::kMix ? 0.3f : 0.0f;
    case Expect::kRepeat: return s.sign == Sign::kTwoInstants ? 0.0f : s.sign == Sign::kMix ? 0.5f : 1.0f;
    case Expect::kInterlaced: return s.sign == Sign::kFilmMix ? 0.6f : 0.0f;
    default: return 1;
  }
}

}  // namespace

const std::vector<Segment>& Readings() {
  static const std::vector<Segment> readings = [] {
    std::vector<Segment> r;
    Segment s;
    s.kind = ContentKind::kProgressive;
    r.push_back(s);
    for (FieldOrder o : {FieldOrder::kTopFirst, FieldOrder::kBottomFirst}) {
      s.kind = ContentKind::kInterlaced, s.order = o;
      r.push_back(s);
    }
    for (Cadence c : AllCadences()) {
      for (FieldOrder o : {FieldOrder::kTopFirst, FieldOrder::kBottomFirst}) {
        for (int phase = 0; phase < InfoOf(c).period; ++phase) {
          s.kind = ContentKind::kTelecined, s.order = o, s.cadence = c, s.phase = phase;
          r.push_back(s);
        }
      }
    }
    s = Segment{};
    s.kind = ContentKind::kIrregular;
    r.push_back(s);
    return r;
  }();
  return readings;
}
