// The combed frames of each range against its pattern (range_pattern.h):
// how many comb, and which comb where the pattern has a clean frame (a
// cadence's clean positions, any frame of a progressive or still range,
// every combed frame of an irregular one, which has no pattern). Interlaced
// video and shifted 2:2 may comb at every frame. This is what the report
// lists instead of every combed frame.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

struct RangeCombing {
  size_t frames = 0;  // frames of the range in the log
  size_t combed = 0;
  std::vector<FrameSpan> off_pattern;  // combed frames out of the pattern, consecutive ones joined
  size_t off_pattern_frames = 0;
};

// One per range of the analysis, in order.
std::vector<RangeCombing> CombingByRange(const ClipAnalysis& analysis);

// `verdict`, a frame of `segment`, combs where the range's pattern
// (range_pattern.h) has it clean.
bool CombsOffPattern(const Segment& segment, const FrameVerdict& verdict);
