/*
 * Draws a clip's scores as an SVG string of fixed size. RenderSvg maps frames to x through XScale,
 * fits the y axis to the highest plotted score, and appends the layers from back to front: content
 * ranges, axes, two curves, combed ticks, legend. What is appended later covers what came before,
 * so the order matters. The number of frames per pixel decides once, for curves and ticks alike,
 * between drawing single frames and drawing figures per pixel column, which bounds the size for
 * long clips.
 */
#include "tools/report/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// From top to bottom: heading at y 26, strip 48 to 70, plot 80 to 390, ticks 394 to 406, frame
// numbers at 422, legend at 468. Moving one band means checking its neighbours.
constexpr int kWidth = 1200, kHeight = 480;
constexpr int kLeft = 80, kRight = 1180;  // plot area, x
constexpr int kTop = 80, kBottom = 390;   // plot area, y
constexpr int kStripTop = 48, kStripHeight = 22;     // content ranges
constexpr int kTickTop = 394, kTickHeight = 12;      // combed frames
// Also the number of pixel columns, 1100, and so the length of the per-column arrays below.
constexpr int kPlotWidth = kRight - kLeft;

const char* KindColour(ContentKind kind) {
  switch (kind) {
    case ContentKind::kProgressive: return "#cfe8cf";
    case ContentKind::kInterlaced: return "#f6d2a8";
    case ContentKind::kTelecined: return "#d9cdf0";
    case ContentKind::kStill: return "#e4e4e4";
    case ContentKind::kIrregular: return "#f3b8b8";
  }
  return "#ffffff";
}

// The leading space lets the result be appended directly; an unknown order adds nothing.
std::string OrderShort(FieldOrder order) {
  return order == FieldOrder::kTopFirst ? " TFF" : order == FieldOrder::kBottomFirst ? " BFF" : "";
}

std::string KindShort(const Segment& s) {
  switch (s.kind) {
    case ContentKind::kProgressive: return "progressive";
    case ContentKind::kStill: return "still";
    case ContentKind::kIrregular: return "irregular";
    case ContentKind::kInterlaced: return "interlaced" + OrderShort(s.order);
    case ContentKind::kTelecined:
      switch (s.cadence) {
        case Cadence::k32: return "3:2 pulldown" + OrderShort(s.order);
        case Cadence::k2332: return "2:3:3:2 pulldown" + OrderShort(s.order);
        case Cadence::kEuro: return "Euro pulldown" + OrderShort(s.order);
        case Cadence::kShifted22: return "2:2 shifted" + OrderShort(s.order);
      }
  }
  return "";
}

// The strip's label of a range: kind, field order, cadence.
std::string KindLabel(const Segment& s) {
  // RenderSvg also compares these labels to decide which neighbouring columns to join, so
  // telecined ranges with other combed positions stay apart in the strip.
  std::string label = KindShort(s);
  if (s.kind == ContentKind::kTelecined && s.cadence != Cadence::kShifted22)
    label += ", combed n%" + std::to_string(InfoOf(s.cadence).period) + "=" + CombedPositions(s.cadence, s.phase);
  return label;
}

// Works character by character, so the "&" of an entity just written is not escaped again.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One decimal is enough for pixels, and a whole number loses its ".0" to keep long point lists
// short: 12.34 gives "12.3" and 12.0 gives "12".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// A rectangle as a path fragment: move to its corner, go round it.
std::string RectPath(const std::string& x, const std::string& y, const std::string& w, const std::string& h) {
  // For 80, 48, 3 and 22 this gives "M80,48h3v22h-3z". The way back puts a minus before `w`, so
  // the width must not be negative.
  std::string d;
  d += 'M';
  d += x;
  d += ',';
  d += y;
  d += 'h';
  d += w;
  d += 'v';
  d += h;
  d += "h-";
  d += w;
  d += 'z';
  return d;
}

// 1, 2 or 5 times a power of ten, at least `raw`.
uint64_t NiceStep(double raw) {
  // `p` becomes the largest power of ten not above `raw`, or 1 when `raw` is smaller. For 23 it is
  // 10; 10 and 20 are too small, so the step is 50.
  uint64_t p = 1;
  while (static_cast<double>(p) * 10 <= raw) p *= 10;
  for (uint64_t m : {1, 2, 5, 10})
    if (static_cast<double>(p * m) >= raw) return p * m;
  return p * 10;
}

// Frame numbers onto pixel columns: first..last spread over the plot width.
struct XScale {
  uint32_t first = 0;
  // 64 bits, because a log from frame 0 to the highest 32-bit number spans one more than 32 bits
  // hold.
  uint64_t span = 1;  // frames from first to last, inclusive
  // The half puts the point in the middle of the frame's share of the width: with a span of 10 the
  // first frame lies at 80 + 0.5 * 110 = 135.
  double X(double frame) const { return kLeft + (frame - first + 0.5) * kPlotWidth / static_cast<double>(span); }
  int Column(uint32_t frame) const {
    // Counted from 0 at the plot's left edge. `frame` must not lie before `first`, since the
    // difference is unsigned. With a span of 2200, frames 0 and 1 share column 0.
    return static_cast<int>(std::min<uint64_t>(kPlotWidth - 1, uint64_t{frame - first} * kPlotWidth / span));
  }
  // The last pixel column that frame covers (a short clip's frames are wider
  // than a column).
  int LastColumn(uint32_t frame) const {
    // `end` is the column after the frame's share: with a span of 10, frame 0 covers columns 0 to
    // 109. In a long clip the share can be less than a column and `end - 1` fall before the
    // frame's own column, hence the max.
    const uint64_t end = (static_cast<uint64_t>(frame - first) + 1) * kPlotWidth / span;
    return std::max(Column(frame), static_cast<int>(std::min<uint64_t>(kPlotWidth, end)) - 1);
  }
};

struct ColumnStats {
  bool used = false;
  uint32_t min = 0, max = 0;
  uint64_t sum = 0, count = 0;
  void Add(uint32_t v) {
    // The first value sets both ends; starting from the zeros would hold the minimum at 0.
    if (!used) min = max = v;
    used = true;
    min = std::min(min, v), max = std::max(max, v);
    sum += v, ++count;
  }
};

// `values` runs parallel to `frames`, and `y_max` must be above zero because it divides.
void DrawSeries(std::string& svg, const char* id, const char* colour, const std::vector<FrameScores>& frames,
                const std::vector<uint32_t>& values, const XScale& xs, double y_max, bool per_column) {
  // SVG's y grows downwards, so 0 lies at kBottom and `y_max` at kTop.
  auto Y = [&](double v) { return kBottom - v * (kBottom - kTop) / y_max; };
  if (!per_column) {
    svg += "<polyline id=\"" + std::string(id) + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\" points=\"";
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i) svg += ' ';
      svg += Num(xs.X(frames[i].frame)) + "," + Num(Y(values[i]));
    }
    svg += "\"/>\n";
    return;
  }
  std::vector<ColumnStats> cols(kPlotWidth);
  for (size_t i = 0; i < frames.size(); ++i) cols[xs.Column(frames[i].frame)].Add(values[i]);
  std::string upper, lower, mean;
  for (int c = 0; c < kPlotWidth; ++c) {
    // A column without a logged frame adds no point, so the line runs straight across the gap.
    if (!cols[c].used) continue;
    const std::string x = Num(kLeft + c + 0.5);
    upper += x + "," + Num(Y(cols[c].max)) + " ";
    // The lower edge is put together backwards. Upper edge left to right, then lower edge right to
    // left, goes once round the band without crossing it.
    lower = x + "," + Num(Y(cols[c].min)) + " " + lower;
    mean += x + "," + Num(Y(static_cast<double>(cols[c].sum) / static_cast<double>(cols[c].count))) + " ";
  }
  if (!mean.empty()) mean.pop_back();
  svg += "<polygon id=\"" + std::string(id) + "-band\" fill=\"" + colour + "\" fill-opacity=\"0.25\" stroke=\"none\" points=\"" +
         upper + lower;
  if (svg.back() == ' ') svg.pop_back();
  svg += "\"/>\n";
  svg += "<polyline id=\"" + std::string(id) + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"1\" points=\"" + mean + "\"/>\n";
}

}  // namespace

uint32_t BestCrossFrameScore(const FrameScores& f) {
  // These four pair a C field with an N field of the other letter, t or b. The weaves within frame
  // n and those of two like letters are left out.
  return std::min({f.score[kCtNb], f.score[kNtCb], f.score[kCbNt], f.score[kNbCt]});
}

std::string RenderSvg(const std::vector<FrameScores>& frames, const ClipAnalysis& a) {
  XScale xs;
  // Needs at least one frame, in ascending order, as ParseScoreLog returns them.
  xs.first = frames.front().frame;
  xs.span = static_cast<uint64_t>(frames.back().frame) - xs.first + 1;
  // From 551 frames on, a frame has less than two pixels, and each column shows its minimum,
  // maximum and mean.
  const bool per_column = xs.span > static_cast<uint64_t>(kPlotWidth) / 2;

  std::vector<uint32_t> in_frame, cross;
  // Starts at 1 so that a clip whose scores are all zero still has an axis to divide by.
  uint32_t top = 1;
  for (const FrameScores& f : frames) {
    in_frame.push_back(f.score[kCtCb]);
    cross.push_back(BestCrossFrameScore(f));
    top = std::max({top, in_frame.back(), cross.back()});
  }
  // Aims at about five grid lines. A top score of 437 gives 87.4, so a step of 100, and the axis
  // is rounded up to 500.
  const uint64_t y_step = NiceStep(top / 5.0);
  const double y_max = static_cast<double>((top + y_step - 1) / y_step * y_step);

  std::string svg;
  svg.reserve(64 * 1024);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // The verdict goes into the description; a heading too long for the
  // width names the ranges' count, which the strip below spells out.
  const std::string verdict = ClipVerdict(a);
  const std::string heading =
      verdict.size() <= 130 ? verdict
                            : "mixed content: " + std::to_string(a.segments.size()) + " ranges, shown in the strip below";
  svg += "<desc id=\"verdict\">" + Escape(verdict) + "</desc>\n";
  svg += "<text id=\"heading\" x=\"" + std::to_string(kLeft) + "\" y=\"26\" font-size=\"15\" font-weight=\"bold\">" +
         Escape(heading) + "</text>\n";

  // Content ranges: per pixel column the segment that covers most of it,
  // neighbouring columns of one kind joined, one path per colour, so that
  // any number of ranges stays a few kilobytes.
  svg += "<g id=\"content\">\n";
  {
    std::vector<const Segment*> seg_at(kPlotWidth, nullptr);
    std::vector<uint64_t> covered(kPlotWidth, 0);
    for (const Segment& s : a.segments) {
      const int c0 = xs.Column(s.first), c1 = xs.LastColumn(s.last);
      for (int c = c0; c <= c1; ++c) {
        // Frames of this segment inside column c.
        const uint64_t col_first = xs.first + (uint64_t{static_cast<uint32_t>(c)} * xs.span + kPlotWidth - 1) / kPlotWidth;
        // Both bounds round up and `col_end` is the next column's first frame, so no frame counts
        // in two columns. With a span of 2200, column 1 holds frames 2 and 3.
        const uint64_t col_end = xs.first + (uint64_t{static_cast<uint32_t>(c) + 1} * xs.span + kPlotWidth - 1) / kPlotWidth;
        const uint64_t lo = std::max<uint64_t>(s.first, col_first), hi = std::min<uint64_t>(uint64_t{s.last} + 1, col_end);
        // In a short clip a frame is wider than a column, and most columns have no frame starting
        // in them. They count as 1, or wide frames would leave holes in the strip.
        const uint64_t share = hi > lo ? hi - lo : 1;
        // On a tie the earlier segment keeps the column.
        if (!seg_at[c] || share > covered[c]) seg_at[c] = &s, covered[c] = share;
      }
    }
    // Indexed by the kind's number, so the kinds must run from 0 to 4; another kind needs room
    // here and in the loop that writes the paths.
    std::string strip[5], tint[5];
    std::string labels;
    int c = 0;
    while (c < kPlotWidth) {
      if (!seg_at[c]) {
        ++c;
        continue;
      }
      const Segment& s = *seg_at[c];
      const std::string label = KindLabel(s);
      int e = c;
      bool one_segment = true;
      while (e + 1 < kPlotWidth && seg_at[e + 1] && KindLabel(*seg_at[e + 1]) == label) {
        // Joined columns may belong to several segments of the same label. The tooltip names one
        // segment's frames, so it is left out then.
        one_segment = one_segment && seg_at[e + 1] == &s;
        ++e;
      }
      const int k = static_cast<int>(s.kind), w = e - c + 1;
      strip[k] += RectPath(std::to_string(kLeft + c), std::to_string(kStripTop), std::to_string(w),
                           std::to_string(kStripHeight));
      tint[k] += RectPath(std::to_string(kLeft + c), std::to_string(kTop), std::to_string(w),
                          std::to_string(kBottom - kTop));
      // Allows 6.5 pixels per character and 8 for the margins: "progressive" needs 79 columns. A
      // narrower range keeps its colour but gets no text.
      if (w >= static_cast<int>(label.size()) * 13 / 2 + 8) {
        labels += "<text x=\"" + std::to_string(kLeft + c + 4) + "\" y=\"" + std::to_string(kStripTop + 15) + "\">";
        if (one_segment)
          labels += "<title>frames " + std::to_string(s.first) + "-" + std::to_string(s.last) + ": " +
                    Escape(DescribeSegment(s)) + "</title>";
        labels += Escape(label) + "</text>\n";
      }
      c = e + 1;
    }
    for (int k = 0; k < 5; ++k) {
      if (strip[k].empty()) continue;
      const char* colour = KindColour(static_cast<ContentKind>(k));
      svg += std::string("<path fill=\"") + colour + "\" d=\"" + strip[k] + "\"/>\n";
      svg += std::string("<path fill=\"") + colour + "\" fill-opacity=\"0.35\" d=\"" + tint[k] + "\"/>\n";
    }
    // Added after all the paths, or a later colour could cover the text.
    svg += labels;
  }
  svg += "</g>\n";

  // Axes and grid.
  svg += "<g id=\"axes\" stroke=\"#999\" stroke-width=\"0.5\">\n";
  // `y_max` is a multiple of the step, so the last line falls on the plot's upper edge.
  for (uint64_t v = 0; v <= static_cast<uint64_t>(y_max); v += y_step) {
    const double y = kBottom - static_cast<double>(v) * (kBottom - kTop) / y_max;
    svg += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" + std::to_string(kRight) + "\" y1=\"" + Num(y) +
           "\" y2=\"" + Num(y) + "\"/>\n";
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(y + 4) +
           "\" text-anchor=\"end\" stroke=\"none\" fill=\"#333\">" + std::to_string(v) + "</text>\n";
  }
  const uint64_t x_step = NiceStep(static_cast<double>(xs.span) / 10.0);
  // Starts at the first multiple of the step that is not before the clip: first frame 95 with step
  // 50 starts at 100. `f` has 64 bits, so stepping past the highest frame number ends the loop
  // instead of wrapping round.
  for (uint64_t f = (xs.first + x_step - 1) / x_step * x_step; f <= frames.back().frame; f += x_step) {
    const double x = xs.X(static_cast<double>(f));
    svg += "<line x1=\"" + Num(x) + "\" x2=\"" + Num(x) + "\" y1=\"" + std::to_string(kBottom) + "\" y2=\"" +
           std::to_string(kBottom + 4) + "\"/>\n";
    svg += "<text x=\"" + Num(x) + "\" y=\"" + std::to_string(kTickTop + kTickHeight + 16) +
           "\" text-anchor=\"middle\" stroke=\"none\" fill=\"#333\">" + std::to_string(f) + "</text>\n";
  }
  svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
         std::to_string(kPlotWidth) + "\" height=\"" + std::to_string(kBottom - kTop) + "\" fill=\"none\" stroke=\"#666\"/>\n";
  svg += "<text x=\"" + std::to_string((kLeft + kRight) / 2) + "\" y=\"" + std::to_string(kHeight - 30) +
         "\" text-anchor=\"middle\" stroke=\"none\" fill=\"#333\">frame</text>\n";
  svg += "<text x=\"18\" y=\"" + std::to_string((kTop + kBottom) / 2) + "\" transform=\"rotate(-90 18 " +
         std::to_string((kTop + kBottom) / 2) + ")\" text-anchor=\"middle\" stroke=\"none\" fill=\"#333\">comb score (low = clean weave)</text>\n";
  svg += "</g>\n";

  // Both curves use the same scale, so their heights can be compared; the cross-frame curve lies
  // on top.
  DrawSeries(svg, "in-frame", "#d62728", frames, in_frame, xs, y_max, per_column);
  DrawSeries(svg, "cross-frame", "#1f5fbf", frames, cross, xs, y_max, per_column);

  // Combed frames: one tick each; per pixel column its height says which
  // share of the column's frames comb. One path, whatever the count.
  {
    std::vector<uint32_t> combed(kPlotWidth, 0), total(kPlotWidth, 0);
    for (const FrameVerdict& v : a.frames) {
      const int c = xs.Column(v.frame);
      ++total[c];
      combed[c] += v.combed;
    }
    std::string d;
    if (per_column) {
      for (int c = 0; c < kPlotWidth; ++c) {
        if (!combed[c]) continue;
        // At least 2 pixels, so that one combed frame among 50, which would be 0.24 high, can
        // still be seen. `total` is not zero here, as the column has a combed frame.
        const double h = std::max(2.0, kTickHeight * static_cast<double>(combed[c]) / total[c]);
        // Placed so that ticks of different heights stand on one base line.
        d += RectPath(std::to_string(kLeft + c), Num(kTickTop + kTickHeight - h), "1", Num(h));
      }
    } else {
      // Leaves a pixel between neighbouring ticks: 100 frames have 11 pixels each and get ticks 10
      // wide.
      const double frame_width = std::max(1.0, kPlotWidth / static_cast<double>(xs.span) - 1.0);
      for (const FrameVerdict& v : a.frames) {
        if (!v.combed) continue;
        d += RectPath(Num(xs.X(v.frame) - frame_width / 2), std::to_string(kTickTop), Num(frame_width),
                      std::to_string(kTickHeight));
      }
    }
    svg += "<path id=\"combed\" fill=\"#d62728\" d=\"" + d + "\"/>\n";
  }

  // Legend.
  const int ly = kHeight - 12;
  svg += "<g id=\"legend\">\n";
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" + std::to_string(kLeft + 24) + "\" y1=\"" +
         std::to_string(ly - 4) + "\" y2=\"" + std::to_string(ly - 4) + "\" stroke=\"#d62728\" stroke-width=\"2\"/>\n";
  svg += "<text x=\"" + std::to_string(kLeft + 30) + "\" y=\"" + std::to_string(ly) +
         "\">in-frame weave Ct/Cb</text>\n";
  svg += "<line x1=\"" + std::to_string(kLeft + 200) + "\" x2=\"" + std::to_string(kLeft + 224) + "\" y1=\"" +
         std::to_string(ly - 4) + "\" y2=\"" + std::to_string(ly - 4) + "\" stroke=\"#1f5fbf\" stroke-width=\"2\"/>\n";
  svg += "<text x=\"" + std::to_string(kLeft + 230) + "\" y=\"" + std::to_string(ly) +
         "\">best cross-frame weave (min of Ct/Nb, Nt/Cb, Cb/Nt, Nb/Ct)</text>\n";
  svg += "<rect x=\"" + std::to_string(kLeft + 620) + "\" y=\"" + std::to_string(ly - 10) +
         "\" width=\"8\" height=\"10\" fill=\"#d62728\"/>\n";
  svg += "<text x=\"" + std::to_string(kLeft + 634) + "\" y=\"" + std::to_string(ly) + "\">combed frame</text>\n";
  int lx = kLeft + 740;
  for (ContentKind k : {ContentKind::kProgressive, ContentKind::kInterlaced, ContentKind::kTelecined}) {
    svg += "<rect x=\"" + std::to_string(lx) + "\" y=\"" + std::to_string(ly - 10) + "\" width=\"10\" height=\"10\" fill=\"" +
           KindColour(k) + "\" stroke=\"#999\"/>\n";
    const std::string name = k == ContentKind::kProgressive ? "progressive"
                             : k == ContentKind::kInterlaced ? "interlaced"
                                                             : "3:2 pulldown";
    svg += "<text x=\"" + std::to_string(lx + 14) + "\" y=\"" + std::to_string(ly) + "\">" + name + "</text>\n";
    // The next entry starts after an estimated 7 pixels per character plus 30 for the swatch and
    // the gap.
    lx += static_cast<int>(name.size()) * 7 + 30;
  }
  svg += "</g>\n</svg>\n";
  return svg;
}
