// Film frames out of telecined video by field selection. Weaving every field
// of the clip with the next one in time (separate fields, double weave) makes
// two frames per frame: frame n as it is, then frame n's second field with
// frame n+1's first. Every whole film frame of a pulldown cadence is one of
// these; a fixed choice of them in every cycle gives back the film exactly,
// at both ends of the clip and whatever its phase, fields whose partner was
// cut off left out.
#pragma once

#include <string>
#include <vector>

#include "tools/report/cadence.h"

struct FieldSelection {
  int cycle = 0;               // woven frames in one cycle: twice the cadence's period
  std::vector<int> positions;  // the film frames among them, in order
};

// The woven frames to keep for `cadence` in a stretch whose first frame is
// at phase `local_phase` of it (counted from that frame).
FieldSelection SelectFilmFrames(Cadence cadence, int local_phase);

// ffmpeg's `select` expression for the positions, commas escaped for a
// filter graph: "eq(mod(n\,10)\,0)+eq(mod(n\,10)\,2)+..."; longer runs of
// every other position as one term.
std::string FfmpegSelectExpression(const FieldSelection& selection);
