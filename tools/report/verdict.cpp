#include "tools/report/verdict.h"

#include <algorithm>
#include <array>

#include "tools/report/content_model.h"
#include "tools/report/scene_cuts.h"
#include "tools/report/segmentation.h"

namespace {

// A range is five frames at least: fewer are taken for the content around
// them.
constexpr size_t kMinRun = 5;

// The price of a change of content, in frames that do not fit: a change is
// made where more than about this many frames misfit the content before it.
constexpr float kChangePrice = 2.5f;

// A frame where pulldown mixes two film frames shows it a little where its
// own weave lies this far from its link towards the other link.
constexpr float kSomeMix = 0.1f;

// In progressive content a frame's own weave must stand this far above the
// clean level to count as combed (an average reduced difference of about an
// eighth over the whole frame): less is the coding noise of fields woven
// from two decoded frames, which no eye sees.
constexpr uint32_t kVisibleComb = 64;

// Ties between readings that fit alike go to the one more footage has:
// progressive, interlaced, 3:2 and the rest of the cadences, a hair per
// frame. One is not a tie: animation on twos lays its
// drawings over the fields as 2:3:3:2 lays film frames (five fields each):
// what fits both is taken for 3:2, which far more footage has; real 2:3:3:2
// shows it where a frame is whole that 3:2 would mix.
float Bias(const Segment& r) {
  switch (r.kind) {
    case ContentKind::kProgressive: return 0;
    case ContentKind::kInterlaced: return 0.001f;
    case ContentKind::kTelecined:
      return r.cadence == Cadence::k32 ? 0.0015f : r.cadence == Cadence::k2332 ? 0.06f : 0.002f;
    default: return 0.003f;
  }
}

// Where pulldown mixes two film frames (in a range whose cadence is read
// with high confidence), the link of the range's order
// weaves the two fields of the second one: a frame whose own weave stands
// above that link by more than the noise margin holds two pictures, however
// little they differ (a slow move, a small motion under heavy grain). A
// drawing held weaves its own fields and that link alike, give or take its
// grain; a fade lifts the link, not the frame's own weave.
bool OwnAboveItsLink(const FrameScores& f, FieldOrder order, const NoiseLevel& noise) {
  const uint32_t link = f.score[order == FieldOrder::kTopFirst ? kNtCb : kCtNb];
  return f.score[kCtCb] > link + noise.margin && BetweenLinks(f, order) >= kSomeMix;
}

// a clearly above b, both taken above the noise floor: by a quarter and the
// margin.
bool ClearlyAbove(uint32_t a, uint32_t b, const NoiseLevel& noise) {
  const uint64_t x = a > noise.floor ? a - noise.floor : 0, y = b > noise.floor ? b - noise.floor : 0;
  return x * 4 > y * 5 + uint64_t{noise.margin} * 4;
}

// The own weaves of a pulldown range's whole frames near a frame: what one
// picture's two fields weave like there (its detail, grain and coding
// noise), which varies from frame to frame.
struct WholeNear {
  uint32_t highest = 0;  // the highest of their own weaves; 0 where fewer than two are near
  // The middle own weave of those that weave clearly worse by themselves
  // than with a link (0 where fewer than two do): detail at the line rate
  // (one-line cells at a small size) makes a picture's own two fields woven
  // in place comb more than fields of two pictures a little apart.
  uint32_t detailed = 0;
};

// How many whole frames on either side of a frame are looked at, and how
// far: a cadence's mixed frames run up to twelve in a row (Euro pulldown).
constexpr size_t kWholeAround = 3, kWholeReach = 13;

uint32_t MiddleOf(std::array<uint32_t, 2 * kWholeAround>& values, size_t count) {
  if (count < 2) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(count / 2),
                   values.begin() + static_cast<ptrdiff_t>(count));
  return values[count / 2];
}

// The kWholeAround whole frames nearest frame i on either side, within
// kWholeReach, in its range and scene.
WholeNear WholeFramesNear(const std::vector<FrameScores>& frames, const std::vector<bool>& cut_after,
                          const std::vector<NoiseLevel>& noise, const Segment& s, size_t i) {
  WholeNear near;
  std::array<uint32_t, 2 * kWholeAround> detailed{};
  size_t count = 0, detailed_count = 0, side = 0;
  auto look = [&](size_t j) {
    const FrameScores& f = frames[j];
    if (side == kWholeAround || f.frame < s.first || f.frame > s.last || cut_after[j]) return false;
    const Expect e = Expected(s, f.frame);
    if (e != Expect::kWhole && e != Expect::kRepeat) return true;
    const uint32_t own = f.score[kCtCb];
    near.highest = std::max(near.highest, own);
    ++count, ++side;
    if (ClearlyAbove(own, std::min(f.score[kCtNb], f.score[kNtCb]), noise[j])) {
      detailed[detailed_count++] = own;
    }
    return true;
  };
  for (size_t d = 1; d <= kWholeReach && d <= i && look(i - d); ++d) {
  }
  side = 0;
  // A cut after frame i ends its scene there.
  for (size_t d = 1; d <= kWholeReach && i + d < frames.size() && !cut_after[i + d - 1] && look(i + d); ++d) {
  }
  if (count < 2) near.highest = 0;
  near.detailed = MiddleOf(detailed, detailed_count);
  return near;
}

// A frame where the cadence mixes two film frames weaves unlike every whole
// frame around it, each one picture: clearly worse by itself (motion
// between its two pictures, however a fade lifts its links), or, where
// detail at the line rate makes the whole frames weave worse by
// themselves, clearly better. A drawing held weaves as they do.
bool MixesUnlikeWholeFrames(const FrameScores& f, const WholeNear& whole, const NoiseLevel& noise) {
  const uint32_t own = f.score[kCtCb];
  return (whole.highest != 0 && ClearlyAbove(own, whole.highest, noise) && own >= whole.highest + kVisibleComb) ||
         (whole.detailed != 0 && ClearlyAbove(whole.detailed, own, noise));
}

// Frame n's field that the cadence shows again in frame n+1 comes again
// bit for bit, and its other field does not.
bool RepeatsAsExpected(const Segment& s, const FrameScores& f) {
  const Field expected = RepeatedField(s, f.frame);
  if (expected == Field::kNone) return false;
  const bool top = ComesAgainBitForBit(f, Field::kTop), bottom = ComesAgainBitForBit(f, Field::kBottom);
  return expected == Field::kTop ? top && !bottom : bottom && !top;
}

// What the report calls combed: within pulldown a frame that mixes two film
// frames where the cadence says so, or clearly elsewhere; within interlaced
// video every frame but one whose own weave is over three times better than
// any link; elsewhere only a frame whose own weave stands clearly above the
// clean level around it (not the last frame of a deinterlaced clip, whose
// next frame is only smoother).
// `around`: the middle own weave of the frames beside it (OwnWeaveAround).
// `whole`: the whole frames near a frame of a pulldown range (none where
// they were not needed).
bool Combed(const Segment& s, const FrameVerdict& v, const FrameScores& f, const NoiseLevel& noise,
            uint32_t around, const WholeNear& whole) {
  switch (s.kind) {
    case ContentKind::kTelecined:
      // Where the cadence mixes two film frames, a frame that shows it, even
      // a little (a slow move, a fade: its own weave some way from the link
      // that fits towards the other), and not one picture (a drawing held:
      // its own weave at the link's). Out of the pattern only what shows
      // clearly: a frame that breaks it.
      if (Expected(s, v.frame) == Expect::kMixed) {
        return v.mismatched || ((v.two_instants || v.clean) && BetweenLinks(f, s.order) >= kSomeMix) ||
               ((s.confidence >= kHighConfidence || (s.confidence >= kMediumConfidence && RepeatsAsExpected(s, f))) &&
                OwnAboveItsLink(f, s.order, noise)) ||
               // (What a frame shows against the whole frames around it
               // needs no clear cadence: a fade over all of a range, or a
               // short scene edited in, leaves its reading unsure.)
               MixesUnlikeWholeFrames(f, whole, noise);
      }
      // (Not a frame that weaves no worse by itself than the whole frames
      // around it that detail at the line rate makes weave worse than a
      // link: it is one of them.)
      return v.mismatched && v.strength >= 0.5f && f.score[kCtCb] >= noise.clean + kVisibleComb &&
             (whole.detailed == 0 || ClearlyAbove(f.score[kCtCb], whole.detailed, noise));
    case ContentKind::kInterlaced: return !v.whole;
    default:
      // ... and above the frames beside it, whose own weaves may all stand
      // far above the clean level (a bob's frames over a detailed still
      // picture): a frame as combed as its neighbours that mismatches only
      // its next one (a bob's last frame, much its copy) is like them.
      return (v.mismatched || v.interlaced) && v.above_clean && f.score[kCtCb] >= noise.clean + kVisibleComb &&
             uint64_t{f.score[kCtCb]} * 4 > uint64_t{around} * 5 + uint64_t{noise.margin} * 4;
  }
}

// How many frames on either side of a frame show the level its own weave
// is compared with.
constexpr size_t kOwnWeaveAround = 4;

// The middle of the own weaves of the frames up to kOwnWeaveAround on
// either side of each frame, itself left out.
std::vector<uint32_t> OwnWeaveAround(const std::vector<FrameScores>& frames) {
  std::vector<uint32_t> out(frames.size(), 0), near;
  for (size_t i = 0; i < frames.size(); ++i) {
    near.clear();
    for (size_t j = i >= kOwnWeaveAround ? i - kOwnWeaveAround : 0; j < frames.size() && j <= i + kOwnWeaveAround; ++j) {
      if (j != i) near.push_back(frames[j].score[kCtCb]);
    }
    if (near.empty()) continue;
    std::nth_element(near.begin(), near.begin() + static_cast<ptrdiff_t>(near.size() / 2), near.end());
    out[i] = near[near.size() / 2];
  }
  return out;
}

// A change of content where a cut is costs less: cuts are where contents
// change (and where a drawing changes in animation, which looks like one).
constexpr float kChangeAtCutPrice = 1.0f;


// A frame misfits an assumed cadence where it shows what that cadence
// cannot make, by half a sign or more.
constexpr float kNotFitting = 0.5f;

// A range's confidence: how many frames' worth the content it is read as
// fits better than the next best, against what misfits it and one change of
// content: half at about a change's price.
float ConfidenceOf(float own, float next) {
  const float margin = std::max(0.0f, next - own);
  return margin / (margin + own + kChangePrice);
}

struct Found {
  std::vector<Segment> segments, runners_up;
  std::vector<FrameSpan> not_fitting;
};

// Fills in each segment's confidence and the content next best for it.
void RateSegments(const std::vector<FrameVerdict>& v, const std::vector<FrameSign>& signs,
                  const std::vector<size_t>& begins, Found& found) {
  const std::vector<Segment>& readings = Readings();
  std::vector<double> cost(readings.size());
  for (size_t k = 0; k < found.segments.size(); ++k) {
    Segment& s = found.segments[k];
    std::fill(cost.begin(), cost.end(), 0.0);
    const size_t end = k + 1 < begins.size() ? begins[k + 1] : v.size();
    for (size_t n = begins[k]; n < end; ++n) {
      for (size_t r = 0; r < readings.size(); ++r) cost[r] += Misfit(readings[r], v[n].frame, signs[n]);
    }
    double own = 0, next = 1e30;
    Segment runner_up;
    for (size_t r = 0; r < readings.size(); ++r) {
      const Segment& c = readings[r];
      // A still range is progressive video read so.
      const ContentKind kind = s.kind == ContentKind::kStill ? ContentKind::kProgressive : s.kind;
      const bool same = c.kind == kind && c.order == s.order &&
                        (kind != ContentKind::kTelecined || (c.cadence == s.cadence && c.phase == s.phase));
      if (same) {
        own = cost[r];
      } else if (cost[r] < next) {
        next = cost[r], runner_up = c;
      }
    }
    s.confidence = ConfidenceOf(static_cast<float>(own), static_cast<float>(next));
    runner_up.first = s.first, runner_up.last = s.last;
    found.runners_up.push_back(runner_up);
  }
}

// Film edited after the telecine keeps the telecine's cadence and field
// order from scene to scene, only its phase changes at a cut: a range read
// as another cadence or order than most of the clip's film has, where that
// one fits about as well (the range's confidence low, and it next best), is
// read as it. (Animation on twos makes 3:2 and 2:3:3:2 alike in a short
// scene; a scene with little motion may show its order faintly.)
void KeepTheClipsTelecine(Found& found) {
  // Frames of film by cadence and field order.
  std::array<uint64_t, 8> frames{};
  auto slot = [](const Segment& s) {
    return static_cast<size_t>(s.cadence) * 2 + (s.order == FieldOrder::kBottomFirst ? 1 : 0);
  };
  for (const Segment& s : found.segments) {
    if (s.kind == ContentKind::kTelecined) frames[slot(s)] += uint64_t{s.last} - s.first + 1;
  }
  const size_t most = static_cast<size_t>(std::max_element(frames.begin(), frames.end()) - frames.begin());
  for (size_t k = 0; k < found.segments.size(); ++k) {
    Segment& s = found.segments[k];
    Segment& next = found.runners_up[k];
    if (s.kind != ContentKind::kTelecined || slot(s) == most || s.confidence >= kMediumConfidence) continue;
    if (next.kind != ContentKind::kTelecined || slot(next) != most) continue;
    if (frames[most] <= uint64_t{s.last} - s.first + 1) continue;
    std::swap(s.cadence, next.cadence);
    std::swap(s.phase, next.phase);
    std::swap(s.order, next.order);
    s.confidence = 0;
  }
}

Found FindSegments(const std::vector<FrameScores>& frames, const std::vector<FrameVerdict>& v,
                   const std::vector<bool>& cut_after, const AnalysisOptions& options) {
  const std::vector<Segment>& readings = Readings();
  std::vector<FrameSign> signs;
  signs.reserve(v.size());
  // The frame before a cut is woven with another scene: its links say
  // nothing of its content, its own weave still does.
  for (size_t n = 0; n < v.size(); ++n) signs.push_back(cut_after[n] ? SignBeforeCut(v[n]) : SignOf(v[n], frames[n]));
  MarkHolds(frames, cut_after, signs);
  ClearFaintRepeatRuns(signs);
  if (options.blocks) {
    // Where a frame's totals show nothing, what its blocks show.
    size_t b = 0;
    const std::vector<FrameBlocks>& blocks = *options.blocks;
    for (size_t n = 0; n < v.size(); ++n) {
      while (b < blocks.size() && blocks[b].frame < v[n].frame) ++b;
      if (b == blocks.size() || blocks[b].frame != v[n].frame || cut_after[n]) continue;
      FrameSign& s = signs[n];
      if ((s.sign != Sign::kNothing && s.sign != Sign::kStill) || s.repeated != Field::kNone) continue;
      const FrameSign local = BlockSign(blocks[b]);
      if (local.sign != Sign::kNothing) {
        const FrameSign whole = s;
        s = local;
        s.nothing_held_around = whole.nothing_held_around;
        s.repeat_around = whole.repeat_around;
        s.top_may_repeat = whole.top_may_repeat;
        s.bottom_may_repeat = whole.bottom_may_repeat;
      }
    }
  }
  std::vector<float> bias;
  for (const Segment& r : readings) {
    // An assumed cadence is the only reading, in one range.
    const bool allowed = !options.assume || (r.kind == ContentKind::kTelecined && r.cadence == *options.assume);
    bias.push_back(allowed ? Bias(r) : 1e6f);
  }
  const std::vector<ReadingRun> runs = BestRuns(
      v.size(), readings.size(), kMinRun,
      [&](size_t n, float* out) {
        for (size_t r = 0; r < readings.size(); ++r) {
          out[r] = Misfit(readings[r], v[n].frame, signs[n]) + bias[r];
        }
      },
      [&](size_t n) {
        if (options.assume) return 1e9f;
        return cut_after[n - 1] ? kChangeAtCutPrice : kChangePrice;
      });
  // A cut within film after a frame whose last field's film frame goes on
  // into the next frame was made after the telecine: that film frame's
  // fields on either side belong to two scenes, and a field selection across
  // the cut would weave them together. Its range ends there, even where the
  // cadence goes on.
  std::vector<ReadingRun> pieces;
  for (const ReadingRun& run : runs) {
    const Segment& r = readings[run.reading];
    size_t begin = run.begin;
    for (size_t n = run.begin; n + 1 < run.end; ++n) {
      if (!cut_after[n] || r.kind != ContentKind::kTelecined || options.assume) continue;
      const Expect e = Expected(r, v[n].frame);
      if (e != Expect::kMixed && e != Expect::kRepeat) continue;
      pieces.push_back({begin, n + 1, run.reading});
      begin = n + 1;
    }
    pieces.push_back({begin, run.end, run.reading});
  }
  Found found;
  std::vector<size_t> begins;
  for (const ReadingRun& run : pieces) {
    Segment s = readings[run.reading];
    s.first = v[run.begin].frame;
    s.last = v[run.end - 1].frame;
    // Progressive with no frame whole by itself: nothing moves.
    if (s.kind == ContentKind::kProgressive &&
        std::none_of(v.begin() + static_cast<ptrdiff_t>(run.begin), v.begin() + static_cast<ptrdiff_t>(run.end),
                     [](const FrameVerdict& f) { return f.clean; })) {
      s.kind = ContentKind::kStill;
      const auto still = std::count_if(signs.begin() + static_cast<ptrdiff_t>(run.begin),
                                       signs.begin() + static_cast<ptrdiff_t>(run.end),
                                       [](const FrameSign& f) { return f.sign == Sign::kStill; });
      s.new_frames = 2 * static_cast<size_t>(still) > run.end - run.begin;
    }
    found.segments.push_back(s);
    begins.push_back(run.begin);
  }
  RateSegments(v, signs, begins, found);
  if (!options.assume) KeepTheClipsTelecine(found);
  if (options.assume) {
    // The frames that show what the assumed cadence cannot make.
    const Segment& s = found.segments.front();
    for (size_t n = 0; n < v.size(); ++n) {
      if (Misfit(s, v[n].frame, signs[n]) < kNotFitting) continue;
      auto& ranges = found.not_fitting;
      if (!ranges.empty() && ranges.back().last + 1 == v[n].frame) {
        ranges.back().last = v[n].frame;
      } else {
        ranges.push_back({v[n].frame, v[n].frame});
      }
    }
  }
  return found;
}

const char* OrderText(FieldOrder order) {
  switch (order) {
    case FieldOrder::kTopFirst: return "top field first";
    case FieldOrder::kBottomFirst: return "bottom field first";
    default: return "field order unclear";
  }
}

}  // namespace

ClipAnalysis AnalyseScores(const std::vector<FrameScores>& frames, const AnalysisOptions& options) {
  ClipAnalysis a;
  // Cuts from the noise around each frame, then the noise of each scene.
  const std::vector<bool> cuts = CutsAfter(frames, LocalNoiseLevels(frames));
  a.noise = LocalNoiseLevels(frames, &cuts);
  a.frames.reserve(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) a.frames.push_back(JudgeFrame(frames[i], a.noise[i]));
  if (a.frames.empty()) return a;
  Found found = FindSegments(frames, a.frames, cuts, options);
  a.segments = std::move(found.segments);
  a.runners_up = std::move(found.runners_up);
  a.assumed = options.assume;
  a.not_fitting = std::move(found.not_fitting);
  const std::vector<uint32_t> around = OwnWeaveAround(frames);
  size_t k = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameVerdict& v = a.frames[i];
    while (v.frame > a.segments[k].last) ++k;
    const Segment& s = a.segments[k];
    const bool look = s.kind == ContentKind::kTelecined && (v.mismatched || Expected(s, v.frame) == Expect::kMixed);
    v.combed = Combed(s, v, frames[i], a.noise[i], around[i],
                      look ? WholeFramesNear(frames, cuts, a.noise, s, i) : WholeNear{});
  }
  return a;
}

const char* ConfidenceWord(float c) {
  return c >= kHighConfidence ? "high" : c >= kMediumConfidence ? "medium" : "low";
}

std::string DescribeSegment(const Segment& s) {
  switch (s.kind) {
    case ContentKind::kProgressive: return "progressive";
    case ContentKind::kStill: return "still (too little motion to tell)";
    case ContentKind::kIrregular: return "irregular combing (no steady pattern)";
    case ContentKind::kInterlaced: return std::string("interlaced, ") + OrderText(s.order);
    case ContentKind::kTelecined: {
      const CadenceInfo& c = InfoOf(s.cadence);
      const std::string what = std::string("telecined (") + c.description + "), " + OrderText(s.order);
      if (s.cadence == Cadence::kShifted22) return what + " (every frame mixes two film frames)";
      return what + ", phase " + std::to_string(s.phase) + " (combed frames n mod " + std::to_string(c.period) +
             " = " + CombedPositions(s.cadence, s.phase) + ")";
    }
  }
  return "";
}

std::string RangeText(const Segment& s) {
  return "frames " + std::to_string(s.first) + "-" + std::to_string(s.last) + " " + DescribeSegment(s);
}

std::string ClipVerdict(const ClipAnalysis& a) {
  if (a.segments.size() == 1) return DescribeSegment(a.segments[0]);
  std::string text = "mixed:";
  if (a.segments.size() <= kMaxRangesInVerdict) {
    for (size_t k = 0; k < a.segments.size(); ++k) text += (k ? "; " : " ") + RangeText(a.segments[k]);
    return text;
  }
  // Too many ranges for one line: name the content most frames have.
  std::vector<std::pair<std::string, uint64_t>> share;
  for (const Segment& s : a.segments) {
    const std::string what = DescribeSegment(s);
    auto it = std::find_if(share.begin(), share.end(), [&](const auto& p) { return p.first == what; });
    if (it == share.end()) it = share.insert(share.end(), {what, 0});
    it->second += uint64_t{s.last} - s.first + 1;
  }
  const auto most = std::max_element(share.begin(), share.end(),
                                     [](const auto& x, const auto& y) { return x.second < y.second; });
  return text + " " + std::to_string(a.segments.size()) + " ranges, most frames " + most->first;
}
