#include "tools/report/verdict.h"

#include <algorithm>

namespace {

// a is clearly above b: by a quarter of b and the noise margin.
bool Above(uint64_t a, uint64_t b, uint64_t margin) { return a * 4 > b * 5 + margin * 4; }

// Frames of a window judged together: two cadence periods.
constexpr int kWindow = 10;
// Runs of fewer frames are taken as noise in the surrounding content.
constexpr int kMinRun = 5;

bool PulldownCombs(uint32_t frame, int phase) {
  const int at = static_cast<int>((uint64_t{frame} + 5 - static_cast<uint64_t>(phase)) % 5);
  return at == 0 || at == 1;
}

// Within pulldown only a frame whose fields belong to two film frames
// combs; elsewhere a frame of fields of two instants combs too.
bool CombsIn(const Segment& s, const FrameVerdict& v) {
  return s.kind == ContentKind::kTelecined ? v.mismatched : v.mismatched || v.interlaced;
}

bool ExpectedCombed(const Segment& s, uint32_t frame) {
  switch (s.kind) {
    case ContentKind::kInterlaced: return true;
    case ContentKind::kTelecined: return PulldownCombs(frame, s.phase);
    default: return false;
  }
}

bool SameContent(const Segment& a, const Segment& b) {
  return a.kind == b.kind && a.order == b.order && (a.kind != ContentKind::kTelecined || a.phase == b.phase);
}

FieldOrder MajorityOrder(const std::vector<FrameVerdict>& v, size_t begin, size_t end) {
  int top = 0, bottom = 0;
  for (size_t i = begin; i < end; ++i) {
    if (!v[i].combed) continue;
    if (v[i].order == FieldOrder::kTopFirst) ++top;
    if (v[i].order == FieldOrder::kBottomFirst) ++bottom;
  }
  if (top > bottom) return FieldOrder::kTopFirst;
  if (bottom > top) return FieldOrder::kBottomFirst;
  return FieldOrder::kUnknown;
}

// The content of frames [begin, end) of the sequence, judged together.
Segment JudgeWindow(const std::vector<FrameVerdict>& v, size_t begin, size_t end) {
  Segment s;
  const int size = static_cast<int>(end - begin);
  int combed = 0, clean = 0;
  for (size_t i = begin; i < end; ++i) {
    combed += v[i].mismatched || v[i].interlaced;
    clean += v[i].clean;
  }
  if (combed * 5 >= size * 4) {
    s.kind = ContentKind::kInterlaced;
    s.order = MajorityOrder(v, begin, end);
    return s;
  }
  if (combed * 10 <= size) {
    s.kind = clean > 0 ? ContentKind::kProgressive : ContentKind::kStill;
    return s;
  }
  int best_phase = 0, best_misses = size + 1;
  for (int phase = 0; phase < 5; ++phase) {
    int misses = 0;
    for (size_t i = begin; i < end; ++i) misses += v[i].mismatched != PulldownCombs(v[i].frame, phase);
    if (misses < best_misses) best_misses = misses, best_phase = phase;
  }
  if (size >= 5 && best_misses * 10 <= size) {
    s.kind = ContentKind::kTelecined;
    s.phase = best_phase;
    s.order = MajorityOrder(v, begin, end);
    return s;
  }
  s.kind = ContentKind::kIrregular;
  return s;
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

std::vector<Segment> FindSegments(const std::vector<FrameVerdict>& v) {
  const size_t n = v.size();
  const size_t window = std::min<size_t>(kWindow, n);
  // Content of every frame, from the window around it.
  Runs runs;
  for (size_t i = 0; i < n; ++i) {
    size_t begin = i >= window / 2 ? i - window / 2 : 0;
    if (begin + window > n) begin = n - window;
    Segment s = JudgeWindow(v, begin, begin + window);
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

uint32_t MedianCleanest(const std::vector<FrameScores>& frames) {
  std::vector<uint32_t> lowest;
  lowest.reserve(frames.size());
  for (const FrameScores& f : frames) lowest.push_back(*std::min_element(f.score.begin(), f.score.end()));
  if (lowest.empty()) return 0;
  std::nth_element(lowest.begin(), lowest.begin() + lowest.size() / 2, lowest.end());
  return lowest[lowest.size() / 2];
}

uint32_t NoiseMargin(const std::vector<FrameScores>& frames) {
  return std::max<uint32_t>(4, MedianCleanest(frames) / 16);
}

uint32_t NoiseFloor(const std::vector<FrameScores>& frames) { return MedianCleanest(frames) / 2; }

FrameVerdict JudgeFrame(const FrameScores& f, uint32_t margin, uint32_t floor) {
  FrameVerdict v;
  v.frame = f.frame;
  v.cleanest = static_cast<int>(std::min_element(f.score.begin(), f.score.end()) - f.score.begin());

  auto above_floor = [floor](uint32_t score) { return uint64_t{score > floor ? score - floor : 0}; };
  const uint64_t in = above_floor(f.score[kCtCb]);
  const uint64_t top_link = above_floor(f.score[kNtCb]);     // Cb then Nt: adjacent in time when top is first
  const uint64_t bottom_link = above_floor(f.score[kCtNb]);  // Ct then Nb: adjacent when bottom is first
  const uint64_t lo = std::min(top_link, bottom_link), hi = std::max(top_link, bottom_link);
  const bool one_sided = Above(hi, lo, margin);
  // A field repeated in frame n+1 (pulldown) makes two weaves of frame n+1
  // copies of frame n's own two: Nt/Cb and Cb/Nt of Ct/Cb and Cb/Ct when the
  // top field repeats, Ct/Nb and Nb/Ct when the bottom one does.
  const bool repeats = (f.score[kNtCb] == f.score[kCtCb] && f.score[kCbNt] == f.score[kCbCt]) ||
                       (f.score[kCtNb] == f.score[kCtCb] && f.score[kNbCt] == f.score[kCbCt]);
  if (one_sided) v.order = top_link < bottom_link ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst;

  if (Above(in, lo, margin)) {
    // A field of the next frame fits a field of frame n better than its own
    // partner does.
    v.mismatched = true;
  } else if (lo > 3 * in + margin) {
    // Frame n's fields sit together far better than any pairing across frames.
    v.clean = true;
  } else if (one_sided && !repeats) {
    // Frame n's own weave is within reach of the best pairing across frames,
    // while the pairing of the other field order is clearly worse: its fields
    // are of different instants, as in interlaced video, unless that
    // one-sidedness comes from a field repeated in frame n+1 (pulldown).
    v.interlaced = true;
  } else {
    v.clean = Above(lo, in, margin);
  }
  v.combed = v.mismatched || v.interlaced;
  if (!v.combed) v.order = FieldOrder::kUnknown;
  return v;
}

ClipAnalysis AnalyseScores(const std::vector<FrameScores>& frames) {
  ClipAnalysis a;
  a.noise_margin = NoiseMargin(frames);
  a.noise_floor = NoiseFloor(frames);
  a.frames.reserve(frames.size());
  for (const FrameScores& f : frames) a.frames.push_back(JudgeFrame(f, a.noise_margin, a.noise_floor));
  if (a.frames.empty()) return a;
  a.segments = FindSegments(a.frames);
  size_t k = 0;
  for (FrameVerdict& v : a.frames) {
    while (v.frame > a.segments[k].last) ++k;
    v.combed = CombsIn(a.segments[k], v);
  }
  return a;
}

std::string DescribeSegment(const Segment& s) {
  switch (s.kind) {
    case ContentKind::kProgressive: return "progressive";
    case ContentKind::kStill: return "still (too little motion to tell)";
    case ContentKind::kIrregular: return "irregular combing (no steady pattern)";
    case ContentKind::kInterlaced: return std::string("interlaced, ") + OrderText(s.order);
    case ContentKind::kTelecined:
      return std::string("telecined (3:2 pulldown), ") + OrderText(s.order) + ", phase " +
             std::to_string(s.phase) + " (combed frames n mod 5 = " + std::to_string(s.phase) + "," +
             std::to_string((s.phase + 1) % 5) + ")";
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
