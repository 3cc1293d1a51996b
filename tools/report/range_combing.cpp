#include "tools/report/range_combing.h"

namespace {

// Whether the pattern of `s` can have frame `frame` combed (shifted 2:2:
// every frame, its cycle being one frame).
bool InPattern(const Segment& s, uint32_t frame) {
  switch (s.kind) {
    case ContentKind::kInterlaced: return true;
    case ContentKind::kTelecined: return CadenceCombs(s.cadence, s.phase, frame);
    default: return false;
  }
}

}  // namespace

std::vector<RangeCombing> CombingByRange(const ClipAnalysis& a) {
  std::vector<RangeCombing> out(a.segments.size());
  size_t k = 0;
  for (const FrameVerdict& v : a.frames) {
    while (k + 1 < a.segments.size() && v.frame > a.segments[k].last) ++k;
    RangeCombing& r = out[k];
    ++r.frames;
    if (!v.combed) continue;
    ++r.combed;
    if (InPattern(a.segments[k], v.frame)) continue;
    ++r.off_pattern_frames;
    if (!r.off_pattern.empty() && r.off_pattern.back().last + 1 == v.frame) {
      r.off_pattern.back().last = v.frame;
    } else {
      r.off_pattern.push_back({v.frame, v.frame});
    }
  }
  return out;
}
