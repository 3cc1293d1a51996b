/*
 * Draws a clip's comb scores as one SVG picture and returns it as text. RenderSvg first has Lay
 * turn the frames, the analysis and the clock into a Layout of pixel positions, path fragments and
 * labels, and then the Draw functions turn that Layout into markup without measuring anything
 * again. The steps inside Lay depend on their order: the score scale comes before the series,
 * which are checked against it, and the legend comes last because it lists what the others found.
 * Frames must be in frame order and there must be at least one. Short clips are drawn frame by
 * frame, long ones by pixel column.
 */
#include "tools/report/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/report/markup_escape.h"
#include "tools/report/range_combing.h"
#include "tools/report/range_pattern.h"

namespace {

// All positions are in pixels with y growing downwards, so kBottom is the line of score 0 and kTop
// that of the highest score on the scale.
constexpr int kWidth = 1200;
constexpr int kLeft = 80, kRight = 1180;  // plot area, x
constexpr int kTop = 80, kBottom = 390;   // plot area, y
constexpr int kStripTop = 48, kStripHeight = 22;  // content ranges
constexpr int kTickTop = 394, kTickHeight = 12;   // combed frames
// Text baselines, derived from the tick row: 394 + 12 + 16 = 422 for the frame numbers and 438 for
// the times, so moving the tick row moves both.
constexpr int kFrameLabels = kTickTop + kTickHeight + 16;
constexpr int kTimeLabels = kFrameLabels + 16;
constexpr int kPlotWidth = kRight - kLeft;
constexpr int kLegendRow = 18;

// The share of frames whose scores set the scale: the highest 0.5% above
// it by more than a quarter are clipped.
constexpr double kScaleQuantile = 0.995, kScaleHeadroom = 1.25;

// --- what the strip shows ---------------------------------------------------

// One colour per kind, and per cadence for telecined ranges, each named in
// the legend as the text names it.
enum Style { kProgressive, kInterlaced, k32, k2332, kEuro, kShifted, kStill, kIrregular, kMissing, kStyles };

// The colour is written into a fill attribute as it stands, so a paint reference such as the hatch
// pattern works as well as a hex colour.
struct StyleInfo {
  const char* colour;
  const char* name;
};

const StyleInfo& StyleInfoOf(Style style) {
  // Indexed by Style, so the entries must stand in the order of the enum. The telecine names come
  // from InfoOf, which keeps the legend's wording the same as that of the text.
  static const StyleInfo kInfo[kStyles] = {
      {"#cfe8cf", "progressive"},
      {"#f6d2a8", "interlaced"},
      {"#d9cdf0", InfoOf(Cadence::k32).description},
      {"#bcd7f2", InfoOf(Cadence::k2332).description},
      {"#f1c9e3", InfoOf(Cadence::kEuro).description},
      {"#e9e1b0", InfoOf(Cadence::kShifted22).description},
      {"#e4e4e4", "still"},
      {"#f3b8b8", "irregular combing"},
      {"url(#hatch)", "not in the log"},
  };
  return kInfo[style];
}

Style StyleOf(const Segment& s) {
  switch (s.kind) {
    case ContentKind::kProgressive: return kProgressive;
    case ContentKind::kInterlaced: return kInterlaced;
    case ContentKind::kStill: return kStill;
    case ContentKind::kIrregular: return kIrregular;
    // This case must stay last: a cadence that the inner switch does not list leaves both switches
    // and ends as irregular, while a case added below would catch it instead.
    case ContentKind::kTelecined:
      switch (s.cadence) {
        case Cadence::k32: return k32;
        case Cadence::k2332: return k2332;
        case Cadence::kEuro: return kEuro;
        case Cadence::kShifted22: return kShifted;
      }
  }
  return kIrregular;
}

std::string OrderShort(FieldOrder order) {
  // The leading space lets the result be appended directly to a name; any order other than the two
  // gives an empty string, and the label then simply lacks it.
  return order == FieldOrder::kTopFirst ? " TFF" : order == FieldOrder::kBottomFirst ? " BFF" : "";
}

// The strip's labels of a range, longest first: kind, field order, the
// cadence's combed positions; the kind and order; the kind alone.
std::vector<std::string> KindLabels(const Segment& s) {
  const std::string order = OrderShort(s.order);
  switch (s.kind) {
    case ContentKind::kProgressive: return {"progressive"};
    case ContentKind::kStill: return {"still"};
    case ContentKind::kIrregular: return {"irregular"};
    case ContentKind::kInterlaced: return {"interlaced" + order, "interlaced"};
    case ContentKind::kTelecined: break;
  }
  const CadenceInfo& c = InfoOf(s.cadence);
  const std::string name = s.cadence == Cadence::kEuro ? "Euro pulldown" : s.cadence == Cadence::kShifted22
                                                                               ? "2:2 shifted"
                                                                               : c.description;
  // A shifted range gets no combed positions, so it has two labels where the other telecined
  // ranges have three.
  if (s.cadence == Cadence::kShifted22) return {name + order, name};
  return {name + order + ", combed n%" + std::to_string(c.period) + "=" + CombedPositions(s.cadence, s.phase),
          name + order, c.name};
}

// --- text of the file -----------------------------------------------------

std::string Num(double v) {
  // One decimal, with a trailing ".0" cut to keep the file small: 12.04 becomes "12". A small
  // negative such as -0.04 prints as "-0.0", is cut to "-0" and ends as "0".
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

// A rectangle as a path fragment: move to its corner, go round it.
std::string RectPath(double x, double y, double w, double h) {
  // Relative moves after the corner make each fragment complete in itself, so many can be joined
  // in one path: x 80, y 48, width 10 and height 22 give "M80,48h10v22h-10z".
  std::string d = "M";
  d.append(Num(x)).append(",").append(Num(y)).append("h").append(Num(w)).append("v").append(Num(h));
  // The minus sign is written in front of the number, so the width must not be negative.
  return d.append("h-").append(Num(w)).append("z");
}

// 1, 2 or 5 times a power of ten, at least `raw`.
uint64_t NiceStep(double raw) {
  // p becomes the largest power of ten not above raw, or stays 1 for a smaller raw. For 87.4 it is
  // 10, and of 10, 20, 50 and 100 the first that reaches 87.4 is 100. The result is at least 1,
  // which the callers need because they divide by it and advance loops with it.
  uint64_t p = 1;
  while (static_cast<double>(p) * 10 <= raw) p *= 10;
  for (uint64_t m : {1, 2, 5, 10})
    if (static_cast<double>(p * m) >= raw) return p * m;
  return p * 10;
}

// A step of the time axis, in milliseconds, of at least `raw`: the steps a
// clock reads well in.
int64_t TimeStep(double raw) {
  static const int64_t kSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000,
                                   60000, 120000, 300000, 600000, 900000, 1800000, 3600000, 7200000, 18000000,
                                   36000000};
  for (int64_t s : kSteps)
    if (static_cast<double>(s) >= raw) return s;
  // Above ten hours the step is a nice number of whole hours: a raw step of 11 hours gives 20
  // hours.
  return static_cast<int64_t>(NiceStep(raw / 3600000.0)) * 3600000;
}

// "00:05:00" for whole seconds, else "00:00:01.500".
std::string TickTime(int64_t ms, int64_t step) {
  const std::string text = ClockText(ms);
  // Ticks lie at multiples of the step, so with a step of whole seconds the milliseconds are zero
  // and the last four characters, the point and three digits, can go.
  return step % 1000 == 0 ? text.substr(0, text.size() - 4) : text;
}

// --- the layout -------------------------------------------------------------

// Frame numbers onto pixel columns: first..last spread over the plot width.
struct XScale {
  uint32_t first = 0;
  // 64 bits wide, because a log running from frame 0 to the highest 32-bit number spans one frame
  // more than 32 bits can hold.
  uint64_t span = 1;  // frames from first to last, inclusive
  // The middle of the frame's share of the width, hence the 0.5; Edge gives the left side of that
  // share. With 100 frames each is 11 pixels wide, so the first has its edge at 80 and its middle
  // at 85.5.
  double X(double frame) const { return kLeft + (frame - first + 0.5) * kPlotWidth / static_cast<double>(span); }
  double Edge(uint64_t frame) const {
    return kLeft + static_cast<double>(frame - first) * kPlotWidth / static_cast<double>(span);
  }
  // Counts columns from the left of the plot, not of the picture, so callers add kLeft. The frame
  // must not lie before `first`, as the subtraction is unsigned.
  int Column(uint64_t frame) const {
    return static_cast<int>(std::min<uint64_t>(kPlotWidth - 1, (frame - first) * kPlotWidth / span));
  }
  // The last pixel column that frame covers (a short clip's frames are wider
  // than a column).
  int LastColumn(uint64_t frame) const {
    // The column where the next frame starts, less one: with 11 frames the first covers columns 0
    // to 99. With 2200 frames that would give -1 for the first, so the result is never less than
    // the frame's own column.
    const uint64_t end = (frame - first + 1) * kPlotWidth / span;
    return std::max(Column(frame), static_cast<int>(std::min<uint64_t>(kPlotWidth, end)) - 1);
  }
};

// One point of a series: a frame, or a pixel column's frames.
struct Point {
  double x = 0;
  uint32_t low = 0, high = 0;  // min and max (a frame: its value twice)
  double mean = 0;
};

// Points without a gap between them.
using Run = std::vector<Point>;

// The segment pointer refers into the ClipAnalysis given to Lay and is not owned, so that analysis
// must outlive the layout.
struct StripPiece {
  int c0 = 0, c1 = 0;  // pixel columns, inclusive
  Style style = kProgressive;
  const Segment* segment = nullptr;  // when the piece is one range whole; none for a gap
};

struct Tick {
  double x = 0;
  std::string label;
};

struct LegendEntry {
  enum Mark { kLine, kBox, kTriangle } mark = kBox;
  std::string colour;
  std::string text;
  // The left end of the mark and the baseline of the text; DrawLegend places the mark relative to
  // both.
  int x = 0, y = 0;
};

struct Layout {
  XScale xs;
  bool per_column = false;
  uint64_t y_step = 1;
  // A multiple of y_step and at least 1, so Y can divide by it and the topmost grid line falls on
  // the plot's upper edge.
  double y_max = 1;
  std::vector<Run> in_frame, cross;
  std::vector<double> clipped;  // x of each column or frame with a score above the scale
  std::string combed, off_pattern;  // the tick row's paths
  std::vector<StripPiece> strip;
  std::vector<double> boundaries;  // x where a range starts next to another
  std::vector<Tick> frame_ticks, time_ticks;
  std::vector<LegendEntry> legend;
  int height = 0;
  // Scores above the scale are held at the upper edge, where the clipped marks point them out.
  // With y_max 500, a score of 250 lies at 390 - 250 * 310 / 500 = 235.
  double Y(double v) const { return kBottom - std::min(v, y_max) * (kBottom - kTop) / y_max; }
};

// The scale: the highest score but for the few far above the rest.
void LayScale(const std::vector<FrameScores>& frames, Layout& l) {
  std::vector<uint32_t> highest;
  highest.reserve(frames.size());
  for (const FrameScores& f : frames) highest.push_back(std::max(f.score[kCtCb], BestCrossFrameScore(f)));
  // At least 1, so that a clip whose scores are all zero still gets a scale.
  const uint32_t top = std::max<uint32_t>(1, *std::max_element(highest.begin(), highest.end()));
  // An index into the sorted order, rounded down: for 100 frames it is 98, the second highest, so
  // a single outlier does not flatten the rest of the curve.
  const size_t at = static_cast<size_t>(static_cast<double>(highest.size() - 1) * kScaleQuantile);
  // Only the element at this index has to be in its sorted place, so a full sort is not needed;
  // the order of the others is not used afterwards.
  std::nth_element(highest.begin(), highest.begin() + static_cast<std::ptrdiff_t>(at), highest.end());
  const double quantile = std::max(1.0, static_cast<double>(highest[at]) * kScaleHeadroom);
  // The headroom never lifts the scale above the highest score there is, so a clip without
  // outliers fills the plot and has nothing clipped.
  const double scale = std::min<double>(top, quantile);
  l.y_step = NiceStep(scale / 5.0);
  // Rounds the scale up to a whole number of steps: 437 has a step of 100 and becomes 500.
  l.y_max = static_cast<double>((static_cast<uint64_t>(std::ceil(scale)) + l.y_step - 1) / l.y_step * l.y_step);
}

// The two series as runs of points: per frame, or per pixel column for long
// clips; a run ends where frames are missing.
void LaySeries(const std::vector<FrameScores>& frames, Layout& l) {
  // Both series go through the same code below; this picks the score that the flag asks for.
  auto value = [](const FrameScores& f, bool in_frame) { return in_frame ? f.score[kCtCb] : BestCrossFrameScore(f); };
  for (bool in_frame : {true, false}) {
    std::vector<Run>& runs = in_frame ? l.in_frame : l.cross;
    if (!l.per_column) {
      for (size_t i = 0; i < frames.size(); ++i) {
        // A jump in the frame numbers starts a new run, so no line is drawn across frames that the
        // log lacks.
        if (i == 0 || frames[i].frame != frames[i - 1].frame + 1) runs.emplace_back();
        const uint32_t v = value(frames[i], in_frame);
        runs.back().push_back({l.xs.X(frames[i].frame), v, v, static_cast<double>(v)});
      }
      continue;
    }
    std::vector<Point> cols(kPlotWidth);
    std::vector<uint64_t> sum(kPlotWidth, 0), count(kPlotWidth, 0);
    for (const FrameScores& f : frames) {
      const int c = l.xs.Column(f.frame);
      const uint32_t v = value(f, in_frame);
      Point& p = cols[c];
      // The first frame of a column sets both ends, because the initial low of 0 would otherwise
      // remain the minimum.
      if (!count[c]) p.low = p.high = v;
      p.low = std::min(p.low, v), p.high = std::max(p.high, v);
      // The sum is kept in 64 bits, since the scores of many frames can exceed 32.
      sum[c] += v, ++count[c];
    }
    for (int c = 0; c < kPlotWidth; ++c) {
      if (!count[c]) continue;
      if (c == 0 || !count[c - 1]) runs.emplace_back();
      Point p = cols[c];
      p.x = kLeft + c + 0.5;
      p.mean = static_cast<double>(sum[c]) / static_cast<double>(count[c]);
      runs.back().push_back(p);
    }
  }
  for (const std::vector<Run>* runs : {&l.in_frame, &l.cross}) {
    for (const Run& run : *runs)
      for (const Point& p : run)
        if (p.high > l.y_max) l.clipped.push_back(p.x);
  }
  // Both series can pass the scale at the same x. They compute it by the same formula, so the
  // values are exactly equal and sorting brings them together; one mark remains.
  std::sort(l.clipped.begin(), l.clipped.end());
  l.clipped.erase(std::unique(l.clipped.begin(), l.clipped.end()), l.clipped.end());
}

// The tick row: every combed frame, and on top of it those out of their
// range's pattern; per pixel column for long clips, its height the share of
// the column's frames that comb (any frame out of the pattern: full height).
void LayCombed(const ClipAnalysis& a, Layout& l) {
  const std::vector<uint32_t> range = RangeOfEachFrame(a);
  std::vector<bool> off(a.frames.size(), false);
  // A frame is judged against the range it belongs to, since the positions expected to comb differ
  // from range to range.
  for (size_t i = 0; i < a.frames.size(); ++i) off[i] = CombsOffPattern(a.segments[range[i]], a.frames[i]);
  if (!l.per_column) {
    // One pixel less than the frame's share, so that neighbouring combed frames stay apart: 100
    // frames of 11 pixels get ticks of 10. The minimum of 1 keeps the tick visible when the share
    // is narrow.
    const double w = std::max(1.0, kPlotWidth / static_cast<double>(l.xs.span) - 1.0);
    for (size_t k = 0; k < a.frames.size(); ++k) {
      if (!a.frames[k].combed) continue;
      const std::string rect = RectPath(l.xs.X(a.frames[k].frame) - w / 2, kTickTop, w, kTickHeight);
      l.combed += rect;
      // The frame stays in the combed path too; DrawMarks draws this path later, so the darker
      // colour covers the lighter one.
      if (off[k]) l.off_pattern += rect;
    }
    return;
  }
  std::vector<uint32_t> combed(kPlotWidth, 0), total(kPlotWidth, 0);
  std::vector<bool> off_at(kPlotWidth, false);
  for (size_t k = 0; k < a.frames.size(); ++k) {
    const int c = l.xs.Column(a.frames[k].frame);
    ++total[c];
    combed[c] += a.frames[k].combed;
    if (off[k]) off_at[c] = true;
  }
  for (int c = 0; c < kPlotWidth; ++c) {
    if (combed[c]) {
      // At least two pixels, so that a few combed frames among many can still be seen: 1 of 20
      // would be only 0.6 pixels high. The bar stands on the bottom of the row.
      const double h = std::max(2.0, kTickHeight * static_cast<double>(combed[c]) / total[c]);
      l.combed += RectPath(kLeft + c, kTickTop + kTickHeight - h, 1, h);
    }
    if (off_at[c]) l.off_pattern += RectPath(kLeft + c, kTickTop, 1, kTickHeight);
  }
}

// The strip: per pixel column the range that covers most of it (or the gap
// of missing frames), neighbouring columns of one range joined; a mark
// wherever a range starts beside another, so that ranges of one kind stay
// apart.
void LayStrip(const ClipAnalysis& a, const std::vector<FrameSpan>& missing, Layout& l) {
  const XScale& xs = l.xs;
  std::vector<int> owner(kPlotWidth, -1);  // index into the pieces below
  std::vector<uint64_t> covered(kPlotWidth, 0);
  struct Span {
    uint64_t first, last;
    const Segment* segment;
  };
  std::vector<Span> spans;
  for (const Segment& s : a.segments) spans.push_back({s.first, s.last, &s});
  for (const FrameSpan& m : missing) spans.push_back({m.first, m.last, nullptr});
  // Puts the gaps among the ranges by first frame. The boundary marks are collected in this order
  // and rely on it below.
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.first < y.first; });
  for (size_t k = 0; k < spans.size(); ++k) {
    const Span& s = spans[k];
    for (int c = xs.Column(s.first); c <= xs.LastColumn(s.last); ++c) {
      // Frames of this span inside column c.
      const uint64_t col_first = xs.first + (uint64_t{static_cast<uint32_t>(c)} * xs.span + kPlotWidth - 1) / kPlotWidth;
      // Together with the line above this reverses Column: both bounds are rounded up, and the end
      // is exclusive. With 2200 frames, column 3 holds the frames at offsets 6 and 7.
      const uint64_t col_end = xs.first + (uint64_t{static_cast<uint32_t>(c) + 1} * xs.span + kPlotWidth - 1) / kPlotWidth;
      const uint64_t lo = std::max(s.first, col_first), hi = std::min(s.last + 1, col_end);
      // In a short clip a column can lie inside one wide frame and hold the start of none. It then
      // counts as a share of 1, so the span still claims it.
      const uint64_t share = hi > lo ? hi - lo : 1;
      // A later span takes the column only with a larger share; on a tie the earlier one keeps it.
      if (owner[c] < 0 || share > covered[c]) owner[c] = static_cast<int>(k), covered[c] = share;
    }
    if (k > 0) l.boundaries.push_back(xs.Edge(s.first));
  }
  for (int c = 0; c < kPlotWidth;) {
    if (owner[c] < 0) {
      ++c;
      continue;
    }
    int e = c;
    while (e + 1 < kPlotWidth && owner[e + 1] == owner[c]) ++e;
    const Span& s = spans[static_cast<size_t>(owner[c])];
    // The columns joined here have the same owner, not just the same style, so two neighbouring
    // ranges of one kind remain two pieces with a label each.
    l.strip.push_back({c, e, s.segment ? StyleOf(*s.segment) : kMissing, s.segment});
    c = e + 1;
  }
  // One mark per pixel column, however many ranges start in it.
  for (double& x : l.boundaries) x = std::floor(x) + 0.5;
  // Removing neighbouring equals is enough without a sort, because the spans were in order of
  // their first frame. The half pixel added above centres the one-pixel stroke on its column.
  l.boundaries.erase(std::unique(l.boundaries.begin(), l.boundaries.end()), l.boundaries.end());
}

void LayTicks(const std::vector<FrameScores>& frames, const FrameClock& clock, Layout& l) {
  const XScale& xs = l.xs;
  const uint64_t last = frames.back().frame;
  // Aims at ten labels or fewer steps: a clip of 1000 frames from frame 37 gets a step of 100,
  // with the first tick at 100, the first multiple inside the clip.
  const uint64_t step = NiceStep(static_cast<double>(xs.span) / 10.0);
  for (uint64_t f = (xs.first + step - 1) / step * step; f <= last; f += step)
    l.frame_ticks.push_back({xs.X(static_cast<double>(f)), std::to_string(f)});
  const auto start = clock.StartMs(xs.first), end = clock.EndMs(static_cast<uint32_t>(last));
  // Without usable times there are no time ticks. An empty list is what the later steps go by when
  // they leave out the second axis and move the title and legend up.
  if (!start || !end || *end <= *start) return;
  // A clip of 40 seconds gives 5000 ms, which is itself a step in the table.
  const int64_t t_step = TimeStep(static_cast<double>(*end - *start) / 8.0);
  for (int64_t t = (*start + t_step - 1) / t_step * t_step; t <= *end; t += t_step) {
    const auto frame = clock.FrameAt(t);
    // One past the last frame is allowed, because its edge is the right end of the plot, where a
    // tick at the very end of the clip belongs.
    if (!frame || *frame > last + 1) break;
    l.time_ticks.push_back({xs.Edge(*frame), TickTime(t, t_step)});
  }
}

// The legend: the series, the marks, and one entry per style the strip
// shows, in rows under the axis.
void LayLegend(int top, Layout& l) {
  // These colours are repeated in RenderSvg for the series and in DrawMarks for the marks; a
  // change here has to be made there as well.
  std::vector<LegendEntry> entries = {
      {LegendEntry::kLine, "#d62728", "in-frame weave Ct/Cb"},
      {LegendEntry::kLine, "#1f5fbf", "best cross-frame weave (min of Ct/Nb, Nt/Cb, Cb/Nt, Nb/Ct)"},
      {LegendEntry::kBox, "#e8908f", "combed frame"},
  };
  if (!l.off_pattern.empty()) entries.push_back({LegendEntry::kBox, "#8b0000", "combed out of its range's pattern"});
  if (!l.clipped.empty()) entries.push_back({LegendEntry::kTriangle, "#8b0000", "score above the scale (clipped)"});
  // Goes by the pieces laid out, not by the analysis, so a range too narrow to win a column gets
  // no entry, and each style is listed once in enum order.
  bool shown[kStyles] = {};
  for (const StripPiece& p : l.strip) shown[p.style] = true;
  for (int s = 0; s < kStyles; ++s) {
    if (shown[s]) entries.push_back({LegendEntry::kBox, StyleInfoOf(static_cast<Style>(s)).colour,
                                     StyleInfoOf(static_cast<Style>(s)).name});
  }
  int x = kLeft, y = top;
  for (LegendEntry& e : entries) {
    // Text cannot be measured here, so 7 pixels a character are assumed: "combed frame" takes 16 +
    // 84 + 18 = 118. The 30 and 16 match the text offsets in DrawLegend.
    const int width = (e.mark == LegendEntry::kLine ? 30 : 16) + static_cast<int>(e.text.size()) * 7 + 18;
    // An entry already at the left edge is not moved down, so one wider than the whole row does
    // not leave an empty row above it.
    if (x > kLeft && x + width > kRight) x = kLeft, y += kLegendRow;
    e.x = x, e.y = y;
    x += width;
    l.legend.push_back(e);
  }
  l.height = y + 12;
}

Layout Lay(const std::vector<FrameScores>& frames, const ClipAnalysis& a, const FrameClock& clock) {
  Layout l;
  l.xs.first = frames.front().frame;
  // Widened before the subtraction and the added 1, so the full 32-bit range does not wrap to a
  // span of zero, by which XScale would divide.
  l.xs.span = static_cast<uint64_t>(frames.back().frame) - l.xs.first + 1;
  // Changes over above 550 frames; up to there a frame is at least two pixels wide. The series,
  // the tick row and DrawSeries all go by this flag.
  l.per_column = l.xs.span > static_cast<uint64_t>(kPlotWidth) / 2;
  LayScale(frames, l);
  LaySeries(frames, l);
  // The analysis must be of these same frames, as its frame numbers are placed on the scale taken
  // from them.
  LayCombed(a, l);
  LayStrip(a, MissingFrames(frames), l);
  LayTicks(frames, clock, l);
  // The same sum as title_y in DrawAxes; the two must agree, or the legend runs into the axis
  // title.
  const int axis_title = (l.time_ticks.empty() ? kFrameLabels : kTimeLabels) + 20;
  LayLegend(axis_title + 24, l);
  return l;
}

// --- drawing ------------------------------------------------------------------

void DrawStrip(const Layout& l, std::string& svg) {
  // Rectangles are gathered by style, so the file holds one path for each style shown rather than
  // one element for each piece.
  std::string strip[kStyles], tint[kStyles], labels;
  for (const StripPiece& p : l.strip) {
    const int w = p.c1 - p.c0 + 1;
    strip[p.style] += RectPath(kLeft + p.c0, kStripTop, w, kStripHeight);
    // The tint repeats the strip's colour behind the curves. Gaps get none, so the plot stays
    // white where the log has no frames.
    if (p.style != kMissing) tint[p.style] += RectPath(kLeft + p.c0, kTop, w, kBottom - kTop);
    std::string label;
    for (const std::string& l : p.segment ? KindLabels(*p.segment) : std::vector<std::string>{"not in the log"}) {
      // The labels come longest first, so the first that fits says the most. A character counts as
      // 6.5 pixels plus 8 for the margins: "still" needs 32 + 8 = 40. The loop's `l` hides the
      // layout inside this loop.
      if (w >= static_cast<int>(l.size()) * 13 / 2 + 8) {
        label = l;
        break;
      }
    }
    // A piece too narrow for its shortest label gets no text, and so no tooltip either, as the
    // title element sits inside the text.
    if (label.empty()) continue;
    labels += "<text x=\"" + std::to_string(kLeft + p.c0 + 4) + "\" y=\"" + std::to_string(kStripTop + 15) + "\">";
    if (p.segment) {
      labels += "<title>frames " + std::to_string(p.segment->first) + "-" + std::to_string(p.segment->last) + ": " +
                MarkupEscape(DescribeSegment(*p.segment)) + "</title>";
    }
    labels += MarkupEscape(label) + "</text>\n";
  }
  svg += "<g id=\"content\">\n";
  for (int s = 0; s < kStyles; ++s) {
    if (strip[s].empty()) continue;
    const char* colour = StyleInfoOf(static_cast<Style>(s)).colour;
    svg += std::string("<path fill=\"") + colour + "\" d=\"" + strip[s] + "\"/>\n";
    if (!tint[s].empty()) svg += std::string("<path fill=\"") + colour + "\" fill-opacity=\"0.35\" d=\"" + tint[s] + "\"/>\n";
  }
  if (!l.boundaries.empty()) {
    std::string d;
    for (double x : l.boundaries) {
      d.append("M").append(Num(x)).append(",").append(std::to_string(kStripTop)).append("v").append(
          std::to_string(kStripHeight));
    }
    svg += "<path id=\"boundaries\" fill=\"none\" stroke=\"#333\" stroke-width=\"1\" d=\"" + d + "\"/>\n";
  }
  // The labels come after the paths, because SVG paints in document order and the strip would
  // otherwise cover them.
  svg += labels + "</g>\n";
}

void DrawAxes(const Layout& l, std::string& svg) {
  svg += "<g id=\"axes\" stroke=\"#999\" stroke-width=\"0.5\">\n";
  // y_max is a multiple of the step, so the last line drawn is the top of the scale.
  for (uint64_t v = 0; v <= static_cast<uint64_t>(l.y_max); v += l.y_step) {
    const std::string y = Num(l.Y(static_cast<double>(v)));
    svg += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" + std::to_string(kRight) + "\" y1=\"" + y +
           "\" y2=\"" + y + "\"/>\n";
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(l.Y(static_cast<double>(v)) + 4) +
           "\" text-anchor=\"end\" stroke=\"none\" fill=\"#333\">" + std::to_string(v) + "</text>\n";
  }
  // Captures the layout and the output by reference and serves both axes, which differ only in
  // their list, label height and id.
  auto ticks = [&](const std::vector<Tick>& list, int label_y, const char* id) {
    svg += std::string("<g id=\"") + id + "\">\n";
    for (const Tick& t : list) {
      svg += "<line x1=\"" + Num(t.x) + "\" x2=\"" + Num(t.x) + "\" y1=\"" + std::to_string(kBottom) + "\" y2=\"" +
             std::to_string(kBottom + 4) + "\"/>\n";
      // A label at the right edge ends there, not past the picture.
      const char* anchor = t.x > kRight - 30 ? "end" : "middle";
      svg += "<text x=\"" + Num(t.x) + "\" y=\"" + std::to_string(label_y) + "\" text-anchor=\"" + anchor +
             "\" stroke=\"none\" fill=\"#333\">" + t.label + "</text>\n";
    }
    svg += "</g>\n";
  };
  ticks(l.frame_ticks, kFrameLabels, "frame-axis");
  if (!l.time_ticks.empty()) ticks(l.time_ticks, kTimeLabels, "time-axis");
  svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
         std::to_string(kPlotWidth) + "\" height=\"" + std::to_string(kBottom - kTop) + "\" fill=\"none\" stroke=\"#666\"/>\n";
  const int title_y = (l.time_ticks.empty() ? kFrameLabels : kTimeLabels) + 20;
  svg += "<text x=\"" + std::to_string((kLeft + kRight) / 2) + "\" y=\"" + std::to_string(title_y) +
         "\" text-anchor=\"middle\" stroke=\"none\" fill=\"#333\">" +
         (l.time_ticks.empty() ? "frame" : "frame (above), time (below)") + "</text>\n";
  svg += "<text x=\"18\" y=\"" + std::to_string((kTop + kBottom) / 2) + "\" transform=\"rotate(-90 18 " +
         std::to_string((kTop + kBottom) / 2) +
         ")\" text-anchor=\"middle\" stroke=\"none\" fill=\"#333\">comb score (low = clean weave)</text>\n";
  svg += "</g>\n";
}

void DrawSeries(const Layout& l, const std::vector<Run>& runs, const char* id, const char* colour, std::string& svg) {
  if (l.per_column) {
    svg += std::string("<g id=\"") + id + "-band\" fill=\"" + colour + "\" fill-opacity=\"0.25\" stroke=\"none\">\n";
    for (const Run& run : runs) {
      std::string upper, lower;
      for (const Point& p : run) {
        upper += Num(p.x) + "," + Num(l.Y(p.high)) + " ";
        // Each lower point is put in front of the earlier ones, so the lower edge runs from right
        // to left and, joined to the upper edge, makes one closed outline around the band.
        lower = Num(p.x) + "," + Num(l.Y(p.low)) + " " + lower;
      }
      std::string points = upper + lower;
      // Drops the space after the last point; a run holds at least one point, so there is a
      // character to drop.
      points.pop_back();
      svg += "<polygon points=\"" + points + "\"/>\n";
    }
    svg += "</g>\n";
  }
  svg += std::string("<g id=\"") + id + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
         (l.per_column ? "1" : "1.5") + "\">\n";
  for (const Run& run : runs) {
    std::string points;
    for (const Point& p : run) {
      if (!points.empty()) points += ' ';
      // For a clip drawn by frame the mean is the score itself; otherwise this line runs through
      // the band drawn before it.
      points.append(Num(p.x)).append(",").append(Num(l.Y(p.mean)));
    }
    svg += "<polyline points=\"" + points + "\"/>\n";
  }
  svg += "</g>\n";
}

void DrawMarks(const Layout& l, std::string& svg) {
  if (!l.clipped.empty()) {
    std::string d;
    // A small triangle with its tip on the plot's upper edge, pointing up to where the score would
    // be.
    for (double x : l.clipped) d.append("M").append(Num(x)).append(",").append(std::to_string(kTop)).append("l-3,6h6z");
    svg += "<path id=\"clipped\" fill=\"#8b0000\" d=\"" + d + "\"/>\n";
  }
  svg += "<path id=\"combed\" fill=\"#e8908f\" d=\"" + l.combed + "\"/>\n";
  if (!l.off_pattern.empty()) svg += "<path id=\"off-pattern\" fill=\"#8b0000\" d=\"" + l.off_pattern + "\"/>\n";
}

void DrawLegend(const Layout& l, std::string& svg) {
  svg += "<g id=\"legend\">\n";
  for (const LegendEntry& e : l.legend) {
    // The place of the text after a box or a triangle; the line mark is longer and sets its own
    // below.
    int text_x = e.x + 16;
    switch (e.mark) {
      case LegendEntry::kLine:
        svg += "<line x1=\"" + std::to_string(e.x) + "\" x2=\"" + std::to_string(e.x + 24) + "\" y1=\"" +
               std::to_string(e.y - 4) + "\" y2=\"" + std::to_string(e.y - 4) + "\" stroke=\"" + e.colour +
               "\" stroke-width=\"2\"/>\n";
        text_x = e.x + 30;
        break;
      case LegendEntry::kBox:
        svg += "<rect x=\"" + std::to_string(e.x) + "\" y=\"" + std::to_string(e.y - 10) +
               "\" width=\"10\" height=\"10\" fill=\"" + e.colour + "\" stroke=\"#999\"/>\n";
        break;
      case LegendEntry::kTriangle:
        svg += "<path fill=\"" + e.colour + "\" d=\"M" + std::to_string(e.x + 5) + "," + std::to_string(e.y - 10) +
               "l-5,9h10z\"/>\n";
        break;
    }
    svg += "<text x=\"" + std::to_string(text_x) + "\" y=\"" + std::to_string(e.y) + "\">" + MarkupEscape(e.text) +
           "</text>\n";
  }
  svg += "</g>\n";
}

}  // namespace

uint32_t BestCrossFrameScore(const FrameScores& f) {
  // Leaves out the frame's own two weaves and the pairs of t with t or b with b. A low result
  // means that at least one of these four weaves is clean.
  return std::min({f.score[kCtNb], f.score[kNtCb], f.score[kCbNt], f.score[kNbCt]});
}

std::string RenderSvg(const std::vector<FrameScores>& frames, const ClipAnalysis& a, const FrameClock& clock) {
  const Layout l = Lay(frames, a, clock);
  std::string svg;
  svg.reserve(64 * 1024);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(l.height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(l.height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // The strip refers to this pattern by its id as the fill for missing frames, so the id must
  // match the one in StyleInfoOf.
  svg += "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f4f4f4\"/>"
         "<line y2=\"6\" stroke=\"#aaa\" stroke-width=\"2\"/></pattern></defs>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // The verdict goes into the description; a heading too long for the
  // width names the ranges' count, which the strip below spells out.
  const std::string verdict = ClipVerdict(a);
  const std::string heading =
      verdict.size() <= 130 ? verdict
                            : "mixed content: " + std::to_string(a.segments.size()) + " ranges, shown in the strip below";
  // The full verdict is kept here even when the heading is shortened; both are escaped because
  // they become XML text.
  svg += "<desc id=\"verdict\">" + MarkupEscape(verdict) + "</desc>\n";
  svg += "<text id=\"heading\" x=\"" + std::to_string(kLeft) + "\" y=\"26\" font-size=\"15\" font-weight=\"bold\">" +
         MarkupEscape(heading) + "</text>\n";
  // Later elements cover earlier ones, so the order matters: the tint lies under the grid, the
  // grid under the curves.
  DrawStrip(l, svg);
  DrawAxes(l, svg);
  DrawSeries(l, l.in_frame, "in-frame", "#d62728", svg);
  DrawSeries(l, l.cross, "cross-frame", "#1f5fbf", svg);
  DrawMarks(l, svg);
  DrawLegend(l, svg);
  return svg + "</svg>\n";
}
