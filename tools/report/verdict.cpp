#include "tools/report/verdict.h"

#include <algorithm>

namespace {

// Frames of a window judged together: two cadence periods.
constexpr int kWindow = 10;
// Runs of fewer frames are taken as noise in the surrounding content.
constexpr int kMinRun = 5;

// Windows of the Euro cadence: two of its 25-frame cycles.
constexpr int kLongWindow = 50;

// Within pulldown only a frame whose fields belong to two film frames
// combs; elsewhere a frame of fields of two instants combs too, and within
// interlaced video every frame that looks so.
bool CombsIn(const Segment& s, const FrameVerdict& v) {
  switch (s.kind) {
    case ContentKind::kTelecined: return v.mismatched;
    case ContentKind::kInterlaced: return v.mismatched || v.two_instants;
    default: return v.mismatched || v.interlaced;
  }
}

// What the report calls combed: in progressive, still and irregular ranges
// only a frame whose own weave stands clearly above the clean level around
// it (not the last frame of a deinterlaced clip, whose next frame is only
// smoother).
bool Combed(const Segment& s, const FrameVerdict& v) {
  const bool moving = s.kind == ContentKind::kTelecined || s.kind == ContentKind::kInterlaced;
  return CombsIn(s, v) && (moving || v.above_clean);
}

bool ExpectedCombed(const Segment& s, uint32_t frame) {
  switch (s.kind) {
    case ContentKind::kInterlaced: return true;
    case ContentKind::kTelecined: return CadenceCombs(s.cadence, s.phase, frame);
    default: return false;
  }
}

bool SameContent(const Segment& a, const Segment& b) {
  return a.kind == b.kind && a.order == b.order &&
         (a.kind != ContentKind::kTelecined || (a.cadence == b.cadence && a.phase == b.phase));
}

// The field order most of the combed frames of [begin, end) show (with
// `two_pictures`, of the frames that mix two pictures).
FieldOrder MajorityOrder(const std::vector<FrameVerdict>& v, size_t begin, size_t end, bool two_pictures = false) {
  int top = 0, bottom = 0;
  for (size_t i = begin; i < end; ++i) {
    if (!v[i].combed || (two_pictures && !v[i].two_pictures)) continue;
    if (v[i].order == FieldOrder::kTopFirst) ++top;
    if (v[i].order == FieldOrder::kBottomFirst) ++bottom;
  }
  if (top > bottom) return FieldOrder::kTopFirst;
  if (bottom > top) return FieldOrder::kBottomFirst;
  return FieldOrder::kUnknown;
}

struct PhaseFit {
  int phase = 0;
  int misses = 0;  // frames whose mismatch the cadence at that phase does not expect
};

// The phase of `cadence` that fits the mismatched frames of [begin, end)
// best (the first of equals). Counted per position in the cycle, so that
// each phase costs a pass over the cycle, not over the frames.
PhaseFit BestPhase(const std::vector<FrameVerdict>& v, size_t begin, size_t end, Cadence cadence) {
  const CadenceInfo& c = InfoOf(cadence);
  std::vector<int> mismatched(static_cast<size_t>(c.period), 0), frames(static_cast<size_t>(c.period), 0);
  for (size_t i = begin; i < end; ++i) {
    const size_t at = v[i].frame % static_cast<uint32_t>(c.period);
    ++frames[at];
    mismatched[at] += v[i].mismatched;
  }
  PhaseFit best{0, static_cast<int>(end - begin) + 1};
  for (int phase = 0; phase < c.period; ++phase) {
    int misses = 0;
    for (int at = 0; at < c.period; ++at) {
      const size_t k = static_cast<size_t>(at);
      const bool combs = (at - phase + c.period) % c.period < c.combed;  // CadenceCombs at `at`
      misses += combs ? frames[k] - mismatched[k] : mismatched[k];
    }
    if (misses < best.misses) best = {phase, misses};
  }
  return best;
}

// The content of frames [begin, end) of the sequence, judged together.
Segment JudgeWindow(const std::vector<FrameVerdict>& v, size_t begin, size_t end) {
  Segment s;
  const int size = static_cast<int>(end - begin);
  int combed = 0, two = 0, clean = 0;
  for (size_t i = begin; i < end; ++i) {
    combed += v[i].mismatched || v[i].interlaced;
    two += v[i].two_pictures;
    clean += v[i].clean;
  }
  if (combed * 5 >= size * 4) {
    if (two * 5 >= size * 4) {
      // Every frame two film frames, each completed by the next frame's
      // field: film whose fields are shifted by one.
      s.kind = ContentKind::kTelecined;
      s.cadence = Cadence::kShifted22;
      s.order = MajorityOrder(v, begin, end, true);
      return s;
    }
    s.kind = ContentKind::kInterlaced;
    s.order = MajorityOrder(v, begin, end);
    return s;
  }
  if (combed * 10 <= size) {
    s.kind = clean > 0 ? ContentKind::kProgressive : ContentKind::kStill;
    return s;
  }
  // The five-frame cadences, at every phase: the frames a field of the next
  // one fits better against the frames the cadence mixes.
  int best_misses = size + 1;
  for (Cadence c : {Cadence::k32, Cadence::k2332}) {
    const PhaseFit fit = BestPhase(v, begin, end, c);
    if (fit.misses < best_misses) best_misses = fit.misses, s.cadence = c, s.phase = fit.phase;
  }
  if (size >= 5 && best_misses * 10 <= size) {
    s.kind = ContentKind::kTelecined;
    s.order = MajorityOrder(v, begin, end);
    return s;
  }
  s.kind = ContentKind::kIrregular;
  return s;
}

// Mismatched frames among the first i frames, for the Euro test.
std::vector<int> MismatchCounts(const std::vector<FrameVerdict>& v) {
  std::vector<int> counts(v.size() + 1, 0);
  for (size_t i = 0; i < v.size(); ++i) counts[i + 1] = counts[i] + v[i].mismatched;
  return counts;
}

// The Euro cadence over the long window [begin, end), if it fits: half of
// each 25-frame cycle mixes two film frames, which a short window reads as
// shifted 2:2 beside progressive frames.
bool JudgeEuro(const std::vector<FrameVerdict>& v, const std::vector<int>& counts, size_t begin, size_t end,
               Segment& s) {
  const int size = static_cast<int>(end - begin);
  const CadenceInfo& euro = InfoOf(Cadence::kEuro);
  const int mismatched = counts[end] - counts[begin];
  // About 12 of every 25: nowhere near, no phase can fit.
  if (size < euro.period || mismatched * 10 < size * 3 || mismatched * 10 > size * 7) return false;
  const PhaseFit fit = BestPhase(v, begin, end, Cadence::kEuro);
  if (fit.misses * 10 > size) return false;
  s = Segment{};
  s.kind = ContentKind::kTelecined;
  s.cadence = Cadence::kEuro;
  s.phase = fit.phase;
  s.order = MajorityOrder(v, begin, end);
  return true;
}

// Moves the boundary between two neighbouring segments to where the frames
// near it fit the two contents best; ties go to the boundary nearest the
// first guess.
void RefineBoundary(const std::vector<FrameVerdict>& v, std::vector<size_t>& start_index,
                    std::vector<Segment>& segs, size_t k) {
  const size_t lo = start_index[k - 1] + 1, hi_limit = start_index[k + 1] - 1;
  const size_t guess = start_index[k];
  const size_t from = std::max(lo, guess >= kWindow ? guess - kWindow : 0);
  const size_t to = std::min(hi_limit, guess + kWindow);
  size_t best = guess;
  int best_misses = -1;
  size_t best_distance = 0;
  for (size_t t = from; t <= to; ++t) {
    int misses = 0;
    for (size_t i = from - 1; i < t; ++i) misses += CombsIn(segs[k - 1], v[i]) != ExpectedCombed(segs[k - 1], v[i].frame);
    for (size_t i = t; i <= to; ++i) misses += CombsIn(segs[k], v[i]) != ExpectedCombed(segs[k], v[i].frame);
    const size_t distance = t > guess ? t - guess : guess - t;
    if (best_misses < 0 || misses < best_misses || (misses == best_misses && distance < best_distance)) {
      best = t, best_misses = misses, best_distance = distance;
    }
  }
  segs[k - 1].last = v[best - 1].frame;
  segs[k].first = v[best].frame;
  start_index[k] = best;
}

// Runs of one content, each with the index of its first frame.
struct Runs {
  std::vector<Segment> segs;
  std::vector<size_t> start;  // one more than segs: the frame count last
};

// Hysteresis: a run shorter than kMinRun frames is taken into the run
// before it (at the start of the clip, into the one after it), and
// neighbours of the same content are joined. With `transitions`, irregular
// runs shorter than a window count as short too: they are what windows
// straddling a change of content see.
Runs Absorb(const std::vector<FrameVerdict>& v, const Runs& in, bool transitions) {
  Runs out;
  const size_t count = in.segs.size();
  auto is_short = [&](size_t r) {
    const size_t length = in.start[r + 1] - in.start[r];
    return length < kMinRun ||
           (transitions && in.segs[r].kind == ContentKind::kIrregular && length < static_cast<size_t>(kWindow));
  };
  size_t first_long = 0;
  while (first_long < count && is_short(first_long)) ++first_long;
  if (first_long == count) return in;  // nothing long anywhere: keep what there is
  for (size_t r = first_long; r < count; ++r) {
    if (!out.segs.empty() && (is_short(r) || SameContent(out.segs.back(), in.segs[r]))) {
      out.segs.back().last = in.segs[r].last;
      continue;
    }
    out.segs.push_back(in.segs[r]);
    out.start.push_back(r == first_long ? 0 : in.start[r]);
  }
  out.segs.front().first = v.front().frame;
  out.start.push_back(v.size());
  return out;
}

// The window of `size` frames around frame i, within the clip.
size_t WindowStart(size_t i, size_t size, size_t n) {
  size_t begin = i >= size / 2 ? i - size / 2 : 0;
  if (begin + size > n) begin = n - size;
  return begin;
}

std::vector<Segment> FindSegments(const std::vector<FrameVerdict>& v) {
  const size_t n = v.size();
  const size_t window = std::min<size_t>(kWindow, n);
  const size_t long_window = std::min<size_t>(kLongWindow, n);
  const std::vector<int> counts = MismatchCounts(v);
  // Content of every frame, from the window around it; where that window
  // sees no cadence of its own, the longer window may see the Euro one.
  Runs runs;
  for (size_t i = 0; i < n; ++i) {
    const size_t begin = WindowStart(i, window, n);
    Segment s = JudgeWindow(v, begin, begin + window);
    if (s.kind != ContentKind::kTelecined || s.cadence == Cadence::kShifted22) {
      const size_t long_begin = WindowStart(i, long_window, n);
      JudgeEuro(v, counts, long_begin, long_begin + long_window, s);
    }
    if (!runs.segs.empty() && SameContent(runs.segs.back(), s)) {
      runs.segs.back().last = v[i].frame;
      continue;
    }
    s.first = s.last = v[i].frame;
    runs.segs.push_back(s);
    runs.start.push_back(i);
  }
  runs.start.push_back(n);

  Runs segs = Absorb(v, runs, true);
  for (size_t k = 1; k < segs.segs.size(); ++k) RefineBoundary(v, segs.start, segs.segs, k);
  return Absorb(v, segs, false).segs;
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
  a.segments = FindSegments(a.frames);
  size_t k = 0;
  for (FrameVerdict& v : a.frames) {
    while (v.frame > a.segments[k].last) ++k;
    v.combed = Combed(a.segments[k], v);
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
