#include "tools/report/verdict.h"

#include <algorithm>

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

// In progressive content a frame's own weave must stand this far above the
// clean level to count as combed (an average reduced difference of about an
// eighth over the whole frame): less is the coding noise of fields woven
// from two decoded frames, which no eye sees.
constexpr uint32_t kVisibleComb = 64;

// Ties between readings that fit alike go to the one more footage has:
// progressive, interlaced, 3:2 and the rest of the cadences, a hair per
// frame. Two are not ties. Irregular combing has to show: faint signs of
// every kind are the grain of a still. And animation on twos lays its
// drawings over the fields as 2:3:3:2 lays film frames (five fields each):
// what fits both is taken for 3:2, which far more footage has; real 2:3:3:2
// shows it where a frame is whole that 3:2 would mix.
float Bias(const Segment& r) {
  switch (r.kind) {
    case ContentKind::kProgressive: return 0;
    case ContentKind::kInterlaced: return 0.001f;
    case ContentKind::kTelecined:
      return r.cadence == Cadence::k32 ? 0.0015f : r.cadence == Cadence::k2332 ? 0.03f : 0.002f;
    default: return 0.03f;
  }
}

// What the report calls combed: within pulldown a frame that mixes two film
// frames where the cadence says so; within interlaced video every frame but
// one whose own weave is over three times better than any link; elsewhere only a frame whose own
// weave stands clearly above the clean level around it (not the last frame
// of a deinterlaced clip, whose next frame is only smoother).
bool Combed(const Segment& s, const FrameVerdict& v, const FrameScores& f, const NoiseLevel& noise) {
  switch (s.kind) {
    case ContentKind::kTelecined: return v.mismatched && Expected(s, v.frame) == Expect::kMixed;
    case ContentKind::kInterlaced: return !v.whole;
    default:
      return (v.mismatched || v.interlaced) && v.above_clean && f.score[kCtCb] >= noise.clean + kVisibleComb;
  }
}

// A change of content where a cut is costs less: cuts are where contents
// change (and where a drawing changes in animation, which looks like one).
constexpr float kChangeAtCutPrice = 1.0f;


std::vector<Segment> FindSegments(const std::vector<FrameScores>& frames, const std::vector<FrameVerdict>& v,
                                  const std::vector<bool>& cut_after) {
  const std::vector<Segment>& readings = Readings();
  std::vector<FrameSign> signs;
  signs.reserve(v.size());
  // The frame before a cut is weaved with another scene: its links say
  // nothing of its content.
  for (size_t n = 0; n < v.size(); ++n) signs.push_back(cut_after[n] ? FrameSign{} : SignOf(v[n], frames[n]));
  std::vector<float> bias;
  for (const Segment& r : readings) bias.push_back(Bias(r));
  const std::vector<ReadingRun> runs = BestRuns(
      v.size(), readings.size(), kMinRun,
      [&](size_t n, float* out) {
        for (size_t r = 0; r < readings.size(); ++r) {
          out[r] = Misfit(readings[r], v[n].frame, signs[n]) + bias[r];
        }
      },
      [&](size_t n) { return cut_after[n - 1] ? kChangeAtCutPrice : kChangePrice; });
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
      if (!cut_after[n] || r.kind != ContentKind::kTelecined) continue;
      const Expect e = Expected(r, v[n].frame);
      if (e != Expect::kMixed && e != Expect::kRepeat) continue;
      pieces.push_back({begin, n + 1, run.reading});
      begin = n + 1;
    }
    pieces.push_back({begin, run.end, run.reading});
  }
  std::vector<Segment> segs;
  for (const ReadingRun& run : pieces) {
    Segment s = readings[run.reading];
    s.first = v[run.begin].frame;
    s.last = v[run.end - 1].frame;
    // Progressive with no frame whole by itself: nothing moves.
    if (s.kind == ContentKind::kProgressive &&
        std::none_of(v.begin() + static_cast<ptrdiff_t>(run.begin), v.begin() + static_cast<ptrdiff_t>(run.end),
                     [](const FrameVerdict& f) { return f.clean; })) {
      s.kind = ContentKind::kStill;
    }
    segs.push_back(s);
  }
  return segs;
}

const char* OrderText(FieldOrder order) {
  switch (order) {
    case FieldOrder::kTopFirst: return "top field first";
    case FieldOrder::kBottomFirst: return "bottom field first";
    default: return "field order unclear";
  }
}

}  // namespace

ClipAnalysis AnalyseScores(const std::vector<FrameScores>& frames) {
  ClipAnalysis a;
  a.noise = LocalNoiseLevels(frames);
  a.frames.reserve(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) a.frames.push_back(JudgeFrame(frames[i], a.noise[i]));
  if (a.frames.empty()) return a;
  a.segments = FindSegments(frames, a.frames, CutsAfter(frames, a.noise));
  size_t k = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameVerdict& v = a.frames[i];
    while (v.frame > a.segments[k].last) ++k;
    v.combed = Combed(a.segments[k], v, frames[i], a.noise[i]);
  }
  return a;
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
