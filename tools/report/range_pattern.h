// What a range's pattern says of each of its frames: whether it should comb.
// A frame whose combing differs breaks the pattern (a pulldown frame that
// does not mix two film frames, or an extra one; a clean frame in
// interlaced video; a combed one in progressive video).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/report/verdict.h"

// The range's pattern expects `frame` to comb. Irregular ranges have no
// pattern: false.
bool PatternCombs(const Segment& segment, uint32_t frame);

// `verdict`, a frame of `segment`, combs otherwise than the pattern expects.
// Never for irregular ranges.
bool BreaksPattern(const Segment& segment, const FrameVerdict& verdict);

// The index in analysis.segments of the range of each frame (analysis.frames'
// order).
std::vector<uint32_t> RangeOfEachFrame(const ClipAnalysis& analysis);
