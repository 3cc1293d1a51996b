#include "tools/report/picture_choice.h"

#include <algorithm>

#include "tools/report/range_pattern.h"

namespace {

// Indices in analysis.frames of the range's frames: [begin, end).
struct Span {
  size_t begin = 0, end = 0;
};

Span FramesOf(const ClipAnalysis& a, const Segment& s) {
  auto below = [](const FrameVerdict& v, uint32_t frame) { return v.frame < frame; };
  const auto b = std::lower_bound(a.frames.begin(), a.frames.end(), s.first, below);
  const auto e = std::lower_bound(b, a.frames.end(), s.last + 1ull, [](const FrameVerdict& v, uint64_t frame) {
    return v.frame < frame;
  });
  return {static_cast<size_t>(b - a.frames.begin()), static_cast<size_t>(e - a.frames.begin())};
}

// How many frames show a range's pattern, and where in its cycle a run of
// them best starts: after the combed frames, so that the run shows the clean
// frames, then the combed ones.
struct PatternRun {
  size_t length = 2;
  uint32_t period = 1;
  uint32_t start = 0;  // runs start at frames n with n mod period == start
};

PatternRun RunOf(const Segment& s) {
  switch (s.kind) {
    case ContentKind::kTelecined: {
      const CadenceInfo& c = InfoOf(s.cadence);
      const auto period = static_cast<uint32_t>(c.period);
      if (s.cadence == Cadence::kShifted22) return {3, 1, 0};
      if (s.cadence == Cadence::kEuro) return {6, period, (static_cast<uint32_t>(s.phase) + period - 2) % period};
      return {5, period, static_cast<uint32_t>(s.phase + c.combed) % period};
    }
    case ContentKind::kInterlaced:
    case ContentKind::kIrregular: return {3, 1, 0};
    default: return {2, 1, 0};
  }
}

// The range's frame whose own weave scores highest.
size_t Worst(const std::vector<FrameScores>& frames, Span span) {
  size_t worst = span.begin;
  for (size_t i = span.begin; i < span.end; ++i) {
    if (frames[i].score[kCtCb] > frames[worst].score[kCtCb]) worst = i;
  }
  return worst;
}

// The first frame (index) of a run of `length` frames of consecutive
// numbers that shows the pattern: a little into the range where it is long,
// none of its frames breaking the pattern if such a run exists.
size_t PatternStart(const ClipAnalysis& a, const Segment& s, Span span, const PatternRun& run, size_t worst) {
  const size_t frames = span.end - span.begin;
  if (frames <= run.length) return span.begin;
  if (s.kind == ContentKind::kIrregular) {
    return std::clamp(worst, span.begin + 1, span.end - run.length + 1) - 1;
  }
  auto consecutive = [&](size_t i) { return a.frames[i + run.length - 1].frame - a.frames[i].frame == run.length - 1; };
  auto fits = [&](size_t i) {
    for (size_t j = i; j < i + run.length; ++j)
      if (BreaksPattern(s, a.frames[j])) return false;
    return true;
  };
  const size_t margin = frames >= 3 * run.length ? run.length : 0;
  size_t fallback = span.end;
  for (size_t i = span.begin + margin; i + run.length <= span.end; ++i) {
    if (a.frames[i].frame % run.period != run.start || !consecutive(i)) continue;
    if (fits(i)) return i;
    if (fallback == span.end) fallback = i;
  }
  return fallback != span.end ? fallback : span.begin;
}

}  // namespace

std::vector<PictureChoice> ChoosePictures(const std::vector<FrameScores>& frames, const ClipAnalysis& a,
                                          size_t cap) {
  std::vector<PictureChoice> out;
  std::vector<bool> chosen(frames.size(), false);
  size_t groups = 0;
  auto add_group = [&](std::vector<PictureChoice> group) {
    if (group.empty() || out.size() + group.size() > cap) return;
    for (PictureChoice& c : group) c.group = groups;
    ++groups;
    out.insert(out.end(), group.begin(), group.end());
  };
  std::vector<Span> spans;
  std::vector<size_t> worst;
  for (const Segment& s : a.segments) {
    spans.push_back(FramesOf(a, s));
    worst.push_back(spans.back().begin < spans.back().end ? Worst(frames, spans.back()) : spans.back().end);
  }

  // Each range's pattern: the run's most combed frame first, as it picks the
  // place where the whole run is cut out.
  for (size_t k = 0; k < a.segments.size(); ++k) {
    const Span span = spans[k];
    if (span.begin == span.end) continue;
    const PatternRun run = RunOf(a.segments[k]);
    const size_t start = PatternStart(a, a.segments[k], span, run, worst[k]);
    const size_t end = std::min(span.end, start + run.length);
    std::vector<PictureChoice> group;
    size_t top = start;
    for (size_t i = start; i < end; ++i) {
      if (frames[i].score[kCtCb] > frames[top].score[kCtCb]) top = i;
    }
    group.push_back({a.frames[top].frame, k, PictureRole::kPattern, top == worst[k]});
    for (size_t i = start; i < end; ++i) {
      if (i != top) group.push_back({a.frames[i].frame, k, PictureRole::kPattern, i == worst[k]});
    }
    const size_t before = out.size();
    add_group(group);
    if (out.size() > before) {
      for (size_t i = start; i < end; ++i) chosen[i] = true;
    }
  }
  for (size_t k = 0; k < a.segments.size(); ++k) {
    if (worst[k] == spans[k].end || chosen[worst[k]]) continue;
    const size_t before = out.size();
    add_group({{a.frames[worst[k]].frame, k, PictureRole::kWorst, true}});
    if (out.size() > before) chosen[worst[k]] = true;
  }
  // The frames that break each pattern, one range after the other in turn,
  // so that every range gets some before the limit.
  std::vector<size_t> next(a.segments.size());
  for (size_t k = 0; k < a.segments.size(); ++k) next[k] = spans[k].begin;
  for (bool more = true; more && out.size() < cap;) {
    more = false;
    for (size_t k = 0; k < a.segments.size() && out.size() < cap; ++k) {
      size_t& i = next[k];
      while (i < spans[k].end && (chosen[i] || !BreaksPattern(a.segments[k], a.frames[i]))) ++i;
      if (i == spans[k].end) continue;
      add_group({{a.frames[i].frame, k, PictureRole::kBreak, i == worst[k]}});
      chosen[i] = true;
      more = true;
    }
  }
  return out;
}

namespace {

std::string FieldName(bool top) { return top ? "top" : "bottom"; }

// The clip's frames the joined fix gives range k's chain: up to the next
// range; the last range runs to the clip's end.
uint32_t RangeEnd(const ClipAnalysis& a, size_t k, uint32_t wanted) {
  return k + 1 < a.segments.size() ? std::min(wanted, a.segments[k + 1].first) : wanted;
}

}  // namespace

FixedFrame FixedFrameFor(const ClipAnalysis& a, const Fix& fix, size_t k, uint32_t frame) {
  FixedFrame f;
  if (fix.action != FixAction::kFilter || k >= fix.plans.size()) {
    f.caption = fix.action == FixAction::kNothing ? "nothing to do: the frame stays as it is" : "no fix suggested";
    return f;
  }
  const Segment& s = a.segments[k];
  const RangePlan& plan = fix.plans[k];
  const bool tff = plan.order == FieldOrder::kTopFirst;
  switch (plan.step) {
    case RangePlan::Step::kNone:
      f.caption = "the fix leaves this frame as it is";
      return f;
    case RangePlan::Step::kDrop:
      f.caption = "the fix keeps this frame as it is, or drops it (to the film's rate)";
      return f;
    case RangePlan::Step::kDeinterlace: {
      RangePlan one = plan;
      one.field_rate = false;
      one.keep = one.of = 1;
      f.trim_first = frame > s.first ? frame - 1 : s.first;
      f.trim_end = RangeEnd(a, k, frame + 2);
      f.chain = FfmpegChain(one);
      f.output = frame - f.trim_first;
      f.changed = true;
      f.caption = std::string("deinterlaced (bwdif, ") + (tff ? "top" : "bottom") + " field first)";
      return f;
    }
    case RangePlan::Step::kFilmFrames: break;
  }
  // The fields in time order, each woven with the next: woven frame 2i is
  // frame i as it is, 2i + 1 frame i's second field with frame i + 1's
  // first. Of those around this frame, the one that field selection keeps.
  RangePlan here = plan;
  f.trim_first = frame >= s.first + 2 ? frame - 2 : s.first;
  f.trim_end = RangeEnd(a, k, frame + 4);
  here.film = FilmFramesOf(s, f.trim_first);
  const FieldSelection& sel = here.film;
  auto kept = [&](uint32_t woven) {
    return std::find(sel.positions.begin(), sel.positions.end(), static_cast<int>(woven % sel.cycle)) !=
           sel.positions.end();
  };
  const uint32_t at = 2 * (frame - f.trim_first);
  const uint32_t woven_end = 2 * (f.trim_end - f.trim_first) - 1;  // the last field woven with nothing: not a frame
  uint32_t woven = woven_end;
  for (uint32_t candidate : {at, at + 1, at - 1}) {
    if (candidate == at - 1 && at == 0) continue;
    if (candidate < woven_end && kept(candidate)) {
      woven = candidate;
      break;
    }
  }
  if (woven == woven_end) {
    f.caption = "its fields are in no film frame that the fix keeps";
    return f;
  }
  for (uint32_t w = 0; w < woven; ++w) f.output += kept(w);
  f.chain = FfmpegChain(here);
  f.changed = true;
  f.woven = 2 * f.trim_first + woven;
  const uint32_t i = f.trim_first + woven / 2;
  f.caption = woven % 2 == 0 ? "film frame: frame " + std::to_string(i) + " as it is"
                             : "film frame: frame " + std::to_string(i) + "'s " + FieldName(!tff) +
                                   " field with frame " + std::to_string(i + 1) + "'s " + FieldName(tff) + " field";
  return f;
}
