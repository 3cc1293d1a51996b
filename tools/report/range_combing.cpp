/*
 * Sums up each range's combing in one pass over the frames, setting apart the combed frames its
 * pattern has clean.
 */
#include "tools/report/range_combing.h"

#include "tools/report/range_pattern.h"

bool CombsOffPattern(const Segment& s, const FrameVerdict& v) { return v.combed && !PatternCombs(s, v.frame); }

std::vector<RangeCombing> CombingByRange(const ClipAnalysis& a) {
  std::vector<RangeCombing> out(a.segments.size());
  const std::vector<uint32_t> range = RangeOfEachFrame(a);
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const FrameVerdict& v = a.frames[i];
    RangeCombing& r = out[range[i]];
    ++r.frames;
    r.combed += v.combed;
    if (!CombsOffPattern(a.segments[range[i]], v)) continue;
    ++r.off_pattern_frames;
    // Spans join only over consecutive frame numbers: 7, 8 and 10 give 7-8 and 10-10.
    if (!r.off_pattern.empty() && r.off_pattern.back().last + 1 == v.frame) {
      r.off_pattern.back().last = v.frame;
    } else {
      r.off_pattern.push_back({v.frame, v.frame});
    }
  }
  return out;
}
