/*
 * Tells from a range's kind, and for telecine its cadence and phase, whether a frame should comb.
 */
#include "tools/report/range_pattern.h"

bool PatternCombs(const Segment& s, uint32_t frame) {
  switch (s.kind) {
    case ContentKind::kTelecined: return CadenceCombs(s.cadence, s.phase, frame);
    case ContentKind::kInterlaced: return true;
    default: return false;
  }
}

bool BreaksPattern(const Segment& s, const FrameVerdict& v) {
  return s.kind != ContentKind::kIrregular && v.combed != PatternCombs(s, v.frame);
}

std::vector<uint32_t> RangeOfEachFrame(const ClipAnalysis& a) {
  std::vector<uint32_t> range(a.frames.size(), 0);
  // k only moves forward, so frames and ranges must both be in frame order.
  size_t k = 0;
  for (size_t i = 0; i < a.frames.size(); ++i) {
    while (k + 1 < a.segments.size() && a.frames[i].frame > a.segments[k].last) ++k;
    range[i] = static_cast<uint32_t>(k);
  }
  return range;
}
